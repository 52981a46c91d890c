#pragma once
// The Aegis Authenticator import, started from the import menu.
#include <cstdint>
#include <string_view>

namespace Program {

// Backups are read whole; far larger than any real one, and refused before
// reading, so that no file (or one that keeps growing) can exhaust memory.
inline constexpr std::uint64_t kMaxAegisBackupBytes = 64ull * 1024 * 1024;

// What the import says when the user kept another program's vault file at
// the save's question: the merged entries stay in this window.
inline constexpr std::u16string_view kImportKeptUnsaved =
    u"The imported entries are in this window but not saved.";

// Asks for a backup file (plaintext, password-encrypted or a bare
// database), reads its TOTP entries, shows how many are ready, unsupported
// and invalid, and on Y merges them into the open vault, saving when
// automatic save is on. Every outcome is shown; no error leaves it except a
// failing console.
void ImportAegis();

}  // namespace Program
