#pragma once
// Opens the encrypted form of an Aegis Authenticator backup.
#include <span>

#include "aegis/Json.h"
#include "platform/SecureBuffer.h"

namespace Program {

// The decrypted database text of an encrypted backup's root object. Checks
// the structure first, then reads every password slot (type 1) whole (its
// scrypt parameters, salt, key nonce, key tag and wrapped key) and weighs
// them all together (AegisSlotBudget), before any derivation; then tries
// the password slots in order until one unwraps the master key, then
// decrypts "db". Raises InvalidDataError for a malformed structure, slot,
// hexadecimal or Base64 field or scrypt parameter set, or for slots over
// the budget, and CryptographicError when no slot opens ("Unable to unlock
// any Aegis password slot.") or the database fails its authentication. The
// password may be empty; it is left as it is.
Vorlane::SecureBytes DecryptAegisDatabase(const Program::JsonValue& root, std::span<const char16_t> password);

}  // namespace Program
