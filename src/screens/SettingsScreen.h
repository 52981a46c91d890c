#pragma once

namespace Program {

// The settings screen: five switches and four items that open other
// screens. Returns on Esc or Left.
void SettingsMenu();

}  // namespace Program
