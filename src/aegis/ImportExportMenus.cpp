#include "aegis/ImportExportMenus.h"

// Placeholder until Aegis import and export land.
namespace Program {
void ImportMenu() {}
void ExportMenu() {}
}  // namespace Program
