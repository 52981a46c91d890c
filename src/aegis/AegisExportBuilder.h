#pragma once
// The Aegis Authenticator backups this program writes: the database text of
// a list of entries, and the plaintext and password-encrypted files that
// carry it. Every function returns new bytes that the caller owns and wipes.
#include <cstdint>
#include <span>

#include "platform/SecureBuffer.h"
#include "totp/TotpEntry.h"

namespace Program {

// The scrypt cost of every encrypted export.
inline constexpr std::int32_t kAegisExportScryptN = 32768;
inline constexpr std::int32_t kAegisExportScryptR = 8;
inline constexpr std::int32_t kAegisExportScryptP = 1;

// The Aegis database object (version 3) of the entries, in order, with a
// new random UUID per entry.
Vorlane::SecureBytes BuildAegisVaultContent(std::span<const TotpEntry> entries);

// The plaintext backup file around a database text from
// BuildAegisVaultContent. Raises JsonError when the text is not strict JSON.
Vorlane::SecureBytes BuildPlaintextAegisExport(std::span<const std::uint8_t> databaseText);

// The encrypted backup file: a fresh master key encrypts the database text,
// and one scrypt password slot wraps the master key. The password is left
// as it is; the caller clears it.
Vorlane::SecureBytes BuildEncryptedAegisExport(std::span<const std::uint8_t> databaseText,
                                               std::span<const char16_t> password);

}  // namespace Program
