/*
 * Decrypts an encrypted Aegis backup in two stages. Every password slot is first read, checked and
 * charged to one shared AegisSlotBudget. Then the slots are tried with the password until one
 * unwraps the master key, which finally decrypts the "db" payload. The structure checks on the
 * root and header come first, so a malformed backup is refused before any scrypt work is done.
 */
#include "aegis/AegisBackupOpener.h"

#include <optional>
#include <vector>

#include "aegis/AegisScrypt.h"
#include "aegis/JsonFieldReaders.h"
#include "aegis/TextCodecs.h"
#include "crypto/AesGcm.h"
#include "platform/Errors.h"
#include "platform/Utf16.h"

namespace Program {

using Vorlane::InvalidDataError;
using Program::JsonKind;
using Program::JsonValue;
using Vorlane::SecureBytes;

namespace {

bool Has(const JsonValue& object, std::string_view name, JsonKind kind) {
  const JsonValue* value = object.Find(name);
  return value != nullptr && value->Kind() == kind;
}

// A slot with no "type" reads as -1 and, like any type other than 1 or any non-object element, is
// skipped rather than refused.
bool IsPasswordSlot(const JsonValue& slot) { return slot.IsObject() && GetJsonInt32(slot, "type", -1) == 1; }

// Everything of one password slot that its turn needs, read and checked.
struct PasswordSlot {
  // The scrypt cost parameters, already validated and charged to the budget by the time this
  // struct exists.
  std::int32_t n, r, p;
  SecureBytes salt;
  SecureBytes keyNonce;
  SecureBytes keyTag;
  SecureBytes wrappedKey;
};

// A missing n, r or p reads as 0 and goes through the same validation as any other value.
PasswordSlot ReadPasswordSlot(const JsonValue& slot, AegisSlotBudget& budget) {
  const std::int32_t n = GetJsonInt32(slot, "n", 0);
  const std::int32_t r = GetJsonInt32(slot, "r", 0);
  const std::int32_t p = GetJsonInt32(slot, "p", 0);
  ValidateAegisScryptParameters(n, r, p);
  // Every slot adds to one budget shared across the backup, so the total work of all slots is
  // bounded, not only each slot's.
  budget.Charge(n, r, p);
  SecureBytes salt = ParseHex(GetJsonString(slot, "salt"), 32, u"Aegis scrypt salt");
  const JsonValue* keyParams = slot.Find("key_params");
  if (keyParams == nullptr || !keyParams->IsObject())
    throw InvalidDataError(u"Aegis password slot is missing key parameters.");
  SecureBytes keyNonce = ParseHex(GetJsonString(*keyParams, "nonce"), 12, u"Aegis key nonce");
  SecureBytes keyTag = ParseHex(GetJsonString(*keyParams, "tag"), 16, u"Aegis key tag");
  // Each field is decoded with its expected byte count: a 32-byte salt, 12-byte nonce, 16-byte tag
  // and 32-byte wrapped key.
  SecureBytes wrappedKey = ParseHex(GetJsonString(slot, "key"), 32, u"Aegis wrapped master key");
  return PasswordSlot{n, r, p, std::move(salt), std::move(keyNonce), std::move(keyTag), std::move(wrappedKey)};
}

// Every password slot (type 1), in order, each read whole and all of them
// weighed together before the first derivation: a malformed slot, one slot
// too many or too much work refuses the backup whatever the password.
std::vector<PasswordSlot> ReadPasswordSlots(const JsonValue& slots) {
  AegisSlotBudget budget;
  std::vector<PasswordSlot> read;
  for (const JsonValue& slot : slots.Elements())
    if (IsPasswordSlot(slot)) read.push_back(ReadPasswordSlot(slot, budget));
  return read;
}

// The master key when this password slot opens with the password; nothing
// when its tag check fails.
std::optional<SecureBytes> TryOpenSlot(const PasswordSlot& slot, const SecureBytes& passwordBytes) {
  // A fresh derivation for every slot tried; the 32-byte result is the AES-GCM key that unwraps
  // this slot's copy of the master key.
  const SecureBytes derivedKey = AegisScrypt(passwordBytes.view(), slot.salt.view(), slot.n, slot.r, slot.p, 32);
  try {
    return Vorlane::AesGcm::Decrypt(derivedKey.view(), slot.keyNonce.view(), slot.wrappedKey.view(),
                                    slot.keyTag.view());
  } catch (const Vorlane::CryptographicError&) {
    return std::nullopt;  // made for another password: try the next slot
  }
}

}  // namespace

SecureBytes DecryptAegisDatabase(const JsonValue& root, std::span<const char16_t> password) {
  if (!Has(root, "header", JsonKind::Object))
    throw InvalidDataError(u"Encrypted Aegis backup is missing its header.");
  const JsonValue& header = *root.Find("header");
  if (!Has(header, "slots", JsonKind::Array)) throw InvalidDataError(u"Encrypted Aegis backup has no key slots.");
  if (!Has(header, "params", JsonKind::Object))
    throw InvalidDataError(u"Encrypted Aegis backup is missing database encryption parameters.");
  if (!Has(root, "db", JsonKind::String))
    throw InvalidDataError(u"Encrypted Aegis backup has an invalid database payload.");

  // Slots come back in file order, so when two slots open with the same password, the first one is
  // used.
  const std::vector<PasswordSlot> slots = ReadPasswordSlots(*header.Find("slots"));
  const SecureBytes passwordBytes = Vorlane::Utf16ToUtf8Secure(password);
  // Stays empty when the backup has no password slot at all, which ends in the same
  // CryptographicError as a wrong password.
  std::optional<SecureBytes> masterKey;
  for (const PasswordSlot& slot : slots) {
    masterKey = TryOpenSlot(slot, passwordBytes);
    if (masterKey) break;
  }
  if (!masterKey) throw Vorlane::CryptographicError(u"Unable to unlock any Aegis password slot.");

  // "params" was checked to be an object and "db" a string above, so these Find results are not
  // null.
  const JsonValue& params = *header.Find("params");
  const SecureBytes databaseNonce = ParseHex(GetJsonString(params, "nonce"), 12, u"Aegis database nonce");
  const SecureBytes databaseTag = ParseHex(GetJsonString(params, "tag"), 16, u"Aegis database tag");
  // The Base64 text is widened from UTF-8 to UTF-16 for Base64Decode; a bad character raises
  // InvalidDataError with the message given here.
  const SecureBytes ciphertext = Program::Base64Decode(Vorlane::Utf8ToUtf16(root.Find("db")->StringUtf8()),
                                                       u"Aegis database payload is not valid Base64.");
  // Unlike the slot tries, a failed tag check here is not caught: the CryptographicError leaves
  // this function.
  return Vorlane::AesGcm::Decrypt(masterKey->view(), databaseNonce.view(), ciphertext.view(), databaseTag.view());
}

}  // namespace Program
