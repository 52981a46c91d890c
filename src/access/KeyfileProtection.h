#pragma once

namespace Program {

// Switches keyfile protection of the open vault on (a keyfile from the
// ENABLE KEYFILE dialog) or off (after the vault password is typed again)
// and saves the vault at once. A failed save is reported and the previous
// protection state and digest are put back. Raises InvalidOperationError
// "Vault is not unlocked." without a vault password.
void ToggleKeyfileProtection();

}  // namespace Program
