#include "access/LoadVault.h"

// Placeholder until loading lands.
namespace Program {
bool LoadVaultFlow() { return false; }
}  // namespace Program
