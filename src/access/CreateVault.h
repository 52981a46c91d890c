#pragma once

namespace Program {

// True when a new vault was written and is open.
bool CreateNewVaultFlow();

// Asks for and confirms the new master password and writes the empty vault
// at s_vaultPath under the name s_vaultName. True when it was written and is
// open; false after Esc, a mismatch or a failed save (no vault open then).
bool CreateVaultAtCurrentPath();

}  // namespace Program
