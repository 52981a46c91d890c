#pragma once
// The screen that chooses the optional fields of each TOTP line.
#include <string>

namespace Program {

// Switches Issuer, Account, Countdown, Progress Bar and Note on and off.
// Returns on Esc or Left.
void TotpScreenSettingsMenu();

// "Name  |  TOTP" followed by the word of every field a TOTP line shows now
// (Issuer, Account, Countdown, Bar, Note), joined the same way.
std::u16string TotpScreenFieldsSummary();

}  // namespace Program
