#pragma once

namespace Program {

// The live TOTP screen of the open vault: true for E (end the program),
// false for Esc (back to the vault menu).
bool TotpMenu();

}  // namespace Program
