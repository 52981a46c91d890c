#include "aegis/AegisImportEntries.h"

#include <exception>
#include <optional>
#include <string>

#include "aegis/JsonFieldReaders.h"
#include "platform/Errors.h"
#include "platform/Utf16.h"
#include "totp/Base32.h"
#include "totp/TotpEntry.h"

namespace Program {

using Vorlane::JsonValue;

AegisBackupForm TellAegisBackupForm(const JsonValue& root) {
  if (!root.IsObject()) throw Vorlane::InvalidDataError(u"Aegis export root must be a JSON object.");
  if (const JsonValue* db = root.Find("db")) {
    if (db->IsString()) return AegisBackupForm::Encrypted;
    if (db->IsObject()) return AegisBackupForm::Plaintext;
    throw Vorlane::InvalidDataError(u"Aegis export contains an invalid db field.");
  }
  if (root.Find("entries") != nullptr) return AegisBackupForm::BareDatabase;
  throw Vorlane::InvalidDataError(u"File does not look like an Aegis vault export.");
}

namespace {

enum class ElementVerdict { Ready, Unsupported, Invalid };

// The "secret" property read as GetJsonString reads it, but into wiping
// memory: a string's UTF-8 is decoded straight into it.
Vorlane::SecureChars SecretText(const JsonValue& info) {
  const JsonValue* value = info.Find("secret");
  if (value != nullptr && value->IsString()) {
    const Vorlane::JsonText text = value->StringUtf8();
    return Vorlane::Utf8ToUtf16Secure({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  }
  const std::u16string other = GetJsonString(info, "secret");
  return Vorlane::SecureChars(other.data(), other.size());
}

// The entry an element describes, or why there is none.
ElementVerdict ReadElement(const JsonValue& element, std::optional<TotpEntry>& entry) {
  if (!element.IsObject()) return ElementVerdict::Invalid;
  if (!Vorlane::EqualsIgnoreCase(GetJsonString(element, "type"), u"totp")) return ElementVerdict::Unsupported;
  const JsonValue* info = element.Find("info");
  if (info == nullptr || !info->IsObject()) return ElementVerdict::Invalid;

  std::u16string issuer = Vorlane::Trim(GetJsonString(element, "issuer"));
  std::u16string account = Vorlane::Trim(GetJsonString(element, "name"));
  std::u16string name = Vorlane::IsBlank(issuer) ? account : issuer;
  const Vorlane::SecureChars rawSecret = SecretText(*info);
  const Vorlane::SecureChars secretText = NormalizedSecret(std::u16string_view(rawSecret.data(), rawSecret.size()));
  const std::int32_t digits = GetJsonInt32(*info, "digits", 6);
  const std::int32_t period = GetJsonInt32(*info, "period", 30);
  const std::optional<TotpAlgorithm> algorithm = ParseAegisAlgorithm(GetJsonString(*info, "algo"));

  if (Vorlane::IsBlank(name) || digits < kMinDigits || digits > kMaxDigits || period < kMinPeriodSeconds ||
      period > kMaxPeriodSeconds || !algorithm)
    return ElementVerdict::Invalid;
  // Decoded once: a secret is valid when it decodes to 1 to 1024 bytes (a
  // longer one would make the vault refuse to open again). The decoded
  // bytes wipe themselves when they go out of scope here.
  Vorlane::SecureBytes secret;
  try {
    secret = Base32::Decode(std::u16string_view(secretText.data(), secretText.size()));
  } catch (const std::exception&) {
    return ElementVerdict::Invalid;
  }
  if (secret.empty() || secret.size() > static_cast<std::size_t>(kMaxSecretLength)) return ElementVerdict::Invalid;

  entry.emplace(std::move(name), std::move(issuer), std::move(account), MakeSecret(std::move(secret)), digits,
                period, *algorithm, Vorlane::Trim(GetJsonString(element, "note")));
  return ElementVerdict::Ready;
}

}  // namespace

AegisImportBatch ReadAegisEntries(const JsonValue& database) {
  const JsonValue* entries = database.Find("entries");
  if (entries == nullptr || !entries->IsArray())
    throw Vorlane::InvalidDataError(u"Aegis export does not contain an entries array.");

  AegisImportBatch batch;
  batch.ready.reserve(entries->Elements().size());
  for (const JsonValue& element : entries->Elements()) {
    std::optional<TotpEntry> entry;
    switch (ReadElement(element, entry)) {
      case ElementVerdict::Ready: batch.ready.push_back(std::move(*entry)); break;
      case ElementVerdict::Unsupported: ++batch.unsupported; break;
      case ElementVerdict::Invalid: ++batch.invalid; break;
    }
  }
  return batch;
}

void ZeroSecrets(std::span<const TotpEntry> entries) noexcept {
  for (const TotpEntry& entry : entries)
    if (entry.SecretBytes()) entry.SecretBytes()->ZeroInPlace();
}

}  // namespace Program
