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

// Aegis gives each password slot N = 2^15, r = 8 and p = 1, and a backup one
// or two of them. scrypt's time grows with N * r * p, so that product, summed
// over the slots, is the work a backup asks for. Sixteen of Aegis's slots
// take a few seconds; one slot may ask for 256 times Aegis's work, and a
// file of 64 MiB holds hundreds of thousands of slots.
constexpr std::int64_t kAegisSlotWork = std::int64_t{32768} * 8 * 1;
constexpr std::int64_t kMaxAegisSlots = 16;
constexpr std::int64_t kMaxScryptWork = kMaxAegisSlots * kAegisSlotWork;

bool Has(const JsonValue& object, std::string_view name, JsonKind kind) {
  const JsonValue* value = object.Find(name);
  return value != nullptr && value->Kind() == kind;
}

bool IsPasswordSlot(const JsonValue& slot) { return slot.IsObject() && GetJsonInt32(slot, "type", -1) == 1; }

// The most scrypt work the walk over the slots could do: every password
// slot's N * r * p up to the first whose parameters are refused, as the walk
// ends there. Counting stops once it is over the budget.
std::int64_t WorstCaseScryptWork(const JsonValue& slots) {
  std::int64_t work = 0;
  for (const JsonValue& slot : slots.Elements()) {
    if (!IsPasswordSlot(slot)) continue;
    const std::int32_t n = GetJsonInt32(slot, "n", 0);
    const std::int32_t r = GetJsonInt32(slot, "r", 0);
    const std::int32_t p = GetJsonInt32(slot, "p", 0);
    try {
      Vorlane::ValidateAegisScryptParameters(n, r, p);
    } catch (const InvalidDataError&) {
      break;
    }
    work += std::int64_t{n} * r * p;
    if (work > kMaxScryptWork) break;
  }
  return work;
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

  const JsonValue& slots = *header.Find("slots");
  // Refused before the first derivation, whatever the password.
  if (WorstCaseScryptWork(slots) > kMaxScryptWork)
    throw InvalidDataError(u"Aegis backup asks for more key-derivation work than " + Vorlane::ToU16(kMaxAegisSlots) +
                           u" password slots of Aegis's own strength.");

  const SecureBytes passwordBytes = Vorlane::Utf16ToUtf8Secure(password);
  std::optional<SecureBytes> masterKey;
  for (const JsonValue& slot : slots.Elements()) {
    if (!IsPasswordSlot(slot)) continue;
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
