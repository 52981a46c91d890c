#pragma once

namespace Program {

// Reached from the settings screen, which redraws itself when they return.
void ImportMenu();
void ExportMenu();
// The choice between the plaintext and the encrypted Aegis export; reached
// from ExportMenu.
void ExportAegisMenu();

}  // namespace Program
