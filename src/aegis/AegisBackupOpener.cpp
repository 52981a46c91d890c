#include "aegis/AegisBackupOpener.h"

#include <optional>

#include "crypto/AesGcm.h"
#include "aegis/JsonFieldReaders.h"
#include "crypto/Scrypt.h"
#include "aegis/TextCodecs.h"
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

// The master key when this password slot opens with the password; nothing
// when its tag check fails. Malformed slots raise.
std::optional<SecureBytes> TryOpenSlot(const JsonValue& slot, const SecureBytes& passwordBytes) {
  const std::int32_t n = GetJsonInt32(slot, "n", 0);
  const std::int32_t r = GetJsonInt32(slot, "r", 0);
  const std::int32_t p = GetJsonInt32(slot, "p", 0);
  Vorlane::ValidateAegisScryptParameters(n, r, p);
  const SecureBytes salt = ParseHex(GetJsonString(slot, "salt"), 32, u"Aegis scrypt salt");
  const SecureBytes derivedKey = Vorlane::AegisScrypt(passwordBytes.view(), salt.view(), n, r, p, 32);

  const JsonValue* keyParams = slot.Find("key_params");
  if (keyParams == nullptr || !keyParams->IsObject())
    throw InvalidDataError(u"Aegis password slot is missing key parameters.");
  const SecureBytes keyNonce = ParseHex(GetJsonString(*keyParams, "nonce"), 12, u"Aegis key nonce");
  const SecureBytes keyTag = ParseHex(GetJsonString(*keyParams, "tag"), 16, u"Aegis key tag");
  const SecureBytes wrappedKey = ParseHex(GetJsonString(slot, "key"), 32, u"Aegis wrapped master key");
  try {
    return Vorlane::AesGcm::Decrypt(derivedKey.view(), keyNonce.view(), wrappedKey.view(), keyTag.view());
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

  const SecureBytes passwordBytes = Vorlane::Utf16ToUtf8Secure(password);
  std::optional<SecureBytes> masterKey;
  for (const JsonValue& slot : header.Find("slots")->Elements()) {
    if (!slot.IsObject() || GetJsonInt32(slot, "type", -1) != 1) continue;
    masterKey = TryOpenSlot(slot, passwordBytes);
    if (masterKey) break;
  }
  if (!masterKey) throw Vorlane::CryptographicError(u"Unable to unlock any Aegis password slot.");

  const JsonValue& params = *header.Find("params");
  const SecureBytes databaseNonce = ParseHex(GetJsonString(params, "nonce"), 12, u"Aegis database nonce");
  const SecureBytes databaseTag = ParseHex(GetJsonString(params, "tag"), 16, u"Aegis database tag");
  const SecureBytes ciphertext = Program::Base64Decode(Vorlane::Utf8ToUtf16(root.Find("db")->StringUtf8()),
                                                       u"Aegis database payload is not valid Base64.");
  return Vorlane::AesGcm::Decrypt(masterKey->view(), databaseNonce.view(), ciphertext.view(), databaseTag.view());
}

}  // namespace Program
