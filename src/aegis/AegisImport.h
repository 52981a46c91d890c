#pragma once
// The Aegis Authenticator import, started from the import menu.
#include <cstdint>

namespace Program {

// Backups are read whole; far larger than any real one, and refused before
// reading, so that no file (or one that keeps growing) can exhaust memory.
inline constexpr std::uint64_t kMaxAegisBackupBytes = 64ull * 1024 * 1024;

// Asks for a backup file (plaintext, password-encrypted or a bare
// database), reads its TOTP entries, shows how many are ready, unsupported
// and invalid, and on Y merges them into the open vault, saving when
// automatic save is on. Every outcome is shown; no error leaves it except a
// failing console.
void ImportAegis();

}  // namespace Program
