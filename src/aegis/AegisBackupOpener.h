#pragma once
// Opens the encrypted form of an Aegis Authenticator backup.
#include <span>

#include "aegis/Json.h"
#include "platform/SecureBuffer.h"

namespace Program {

// The decrypted database text of an encrypted backup's root object. Checks
// the structure first, then weighs the scrypt work that all password slots
// (type 1) could cost together and refuses it above a fixed budget
// (InvalidDataError "Aegis backup asks for more key-derivation work than
// ..."), before any derivation; then tries the password slots in order
// until one unwraps the master key, then decrypts "db". Raises
// InvalidDataError for a malformed structure, slot, hexadecimal or Base64
// field or scrypt parameter set, and CryptographicError when no slot opens
// ("Unable to unlock any Aegis password slot.") or the database fails its
// authentication. The password may be empty; it is left as it is.
Vorlane::SecureBytes DecryptAegisDatabase(const Program::JsonValue& root, std::span<const char16_t> password);

}  // namespace Program
