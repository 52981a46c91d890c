#pragma once
// The Aegis Authenticator import, started from the import menu.

namespace Program {

// Asks for a backup file (plaintext, password-encrypted or a bare
// database), reads its TOTP entries, shows how many are ready, unsupported
// and invalid, and on Y merges them into the open vault, saving when
// automatic save is on. Every outcome is shown; no error leaves it except a
// failing console.
void ImportAegis();

}  // namespace Program
