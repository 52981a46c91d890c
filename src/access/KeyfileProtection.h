#pragma once
#include <string_view>

namespace Program {

// What the switch says when the user kept another program's vault file at
// the save's question: the switch is undone and nothing was written.
inline constexpr std::u16string_view kSwitchedBackOff =
    u"Keyfile protection was switched back off and nothing was saved.";
inline constexpr std::u16string_view kSwitchedBackOn = u"Keyfile protection was switched back on and nothing was saved.";

// Switches keyfile protection of the open vault on (a keyfile from the
// ENABLE KEYFILE dialog) or off (after the vault password is typed again)
// and saves the vault at once. A failed save is reported and the previous
// protection state and digest are put back; so is a no to overwriting
// another program's vault file, reported as kSwitchedBackOff/On. Raises InvalidOperationError
// "Vault is not unlocked." without a vault password.
void ToggleKeyfileProtection();

}  // namespace Program
