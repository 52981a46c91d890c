#pragma once

namespace Program {

// Switches keyfile protection of the open vault on or off.
void ToggleKeyfileProtection();

}  // namespace Program
