#include "screens/SettingsScreen.h"

// Placeholder until the settings screen lands.
namespace Program {
void SettingsMenu() {}
}  // namespace Program
