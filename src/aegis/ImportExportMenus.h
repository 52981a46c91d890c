#pragma once

namespace Program {

// Reached from the settings screen, which redraws itself when they return.
void ImportMenu();
void ExportMenu();

}  // namespace Program
