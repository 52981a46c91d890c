/*
 * Sorts a parsed Aegis backup into one of its three forms and turns its database's "entries" array
 * into vault entries. The caller first asks TellAegisBackupForm which node holds the database,
 * then hands that node to ReadAegisEntries. ReadAegisEntries runs every element through
 * ReadElement, which either appends a finished entry or names the reason it has none, and the
 * batch keeps a count of each kind of skip. ZeroSecrets lets a caller clear the ready secrets it
 * decides not to import.
 */
#include "aegis/AegisImportEntries.h"

#include <optional>
#include <string>
#include <vector>

#include "aegis/AegisEntryFields.h"
#include "aegis/JsonFieldReaders.h"
#include "platform/Errors.h"
#include "platform/Utf16.h"
#include "totp/TotpEntry.h"

namespace Program {

using Program::JsonValue;

AegisBackupForm TellAegisBackupForm(const JsonValue& root) {
  if (!root.IsObject()) throw Vorlane::InvalidDataError(u"Aegis export root must be a JSON object.");
  // "db" is looked at first, so a root that holds both "db" and "entries" is judged by "db" alone.
  if (const JsonValue* db = root.Find("db")) {
    if (db->IsString()) return AegisBackupForm::Encrypted;
    if (db->IsObject()) return AegisBackupForm::Plaintext;
    throw Vorlane::InvalidDataError(u"Aegis export contains an invalid db field.");
  }
  // Only the presence of "entries" is checked here; whether it is an array is left to
  // ReadAegisEntries.
  if (root.Find("entries") != nullptr) return AegisBackupForm::BareDatabase;
  throw Vorlane::InvalidDataError(u"File does not look like an Aegis vault export.");
}

namespace {

enum class ElementVerdict { Ready, Unsupported, Invalid };

// Adds the entry an element describes, or tells why there is none.
ElementVerdict ReadElement(const JsonValue& element, std::vector<TotpEntry>& ready) {
  if (!element.IsObject()) return ElementVerdict::Invalid;
  // The type is checked before "info", so a non-TOTP element with no "info" is counted as
  // unsupported, not invalid.
  if (!IsTotpElement(element)) return ElementVerdict::Unsupported;
  const JsonValue* info = element.Find("info");
  if (info == nullptr || !info->IsObject()) return ElementVerdict::Invalid;

  std::u16string issuer = TrimmedJsonText(element, "issuer");
  std::u16string account = TrimmedJsonText(element, "name");
  // At least one of issuer and account must be non-blank, because one of them becomes the entry's
  // name.
  const bool named = !Vorlane::IsBlank(issuer) || !Vorlane::IsBlank(account);
  const std::int32_t digits = GetJsonInt32(*info, "digits", 6);
  const std::int32_t period = GetJsonInt32(*info, "period", 30);
  const std::optional<TotpAlgorithm> algorithm = AegisAlgorithm(*info);

  // Every cheap check runs before the secret is decoded, so an element that fails here never
  // decodes its secret at all.
  if (!named || digits < kMinDigits || digits > kMaxDigits || period < kMinPeriodSeconds ||
      period > kMaxPeriodSeconds || !algorithm)
    return ElementVerdict::Invalid;
  // Decoded once: a secret is valid when it decodes to 1 to 1024 bytes (a
  // longer one would make the vault refuse to open again). The decoded
  // bytes wipe themselves when they go out of scope here.
  Vorlane::SecureBytes secret = DecodedAegisSecret(*info);
  if (secret.empty() || secret.size() > static_cast<std::size_t>(kMaxSecretLength)) return ElementVerdict::Invalid;

  // A blank issuer falls back to the account. For example, issuer "" and name "alice" give the
  // name "alice".
  std::u16string name = Vorlane::IsBlank(issuer) ? account : issuer;
  ready.emplace_back(std::move(name), std::move(issuer), std::move(account), MakeSecret(std::move(secret)), digits,
                     period, *algorithm, TrimmedJsonText(element, "note"));
  return ElementVerdict::Ready;
}

}  // namespace

AegisImportBatch ReadAegisEntries(const JsonValue& database) {
  const JsonValue* entries = database.Find("entries");
  if (entries == nullptr || !entries->IsArray())
    throw Vorlane::InvalidDataError(u"Aegis export does not contain an entries array.");

  AegisImportBatch batch;
  // No more entries can be ready than there are elements, so this one reservation is enough.
  batch.ready.reserve(entries->Elements().size());
  for (const JsonValue& element : entries->Elements()) {
    switch (ReadElement(element, batch.ready)) {
      case ElementVerdict::Ready: break;
      case ElementVerdict::Unsupported: ++batch.unsupported; break;
      case ElementVerdict::Invalid: ++batch.invalid; break;
    }
  }
  return batch;
}

// The entries are const, but each secret is zeroed through the pointer it hands out. Entries that
// have no secret bytes are skipped.
void ZeroSecrets(std::span<const TotpEntry> entries) noexcept {
  for (const TotpEntry& entry : entries)
    if (entry.SecretBytes()) entry.SecretBytes()->ZeroInPlace();
}

}  // namespace Program
