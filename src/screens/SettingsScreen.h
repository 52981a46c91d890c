#pragma once

namespace Program {

// Returns on Esc or Left.
void SettingsMenu();

}  // namespace Program
