#include "access/CreateVault.h"

// Placeholder until vault creation lands.
namespace Program {
bool CreateNewVaultFlow() { return false; }
}  // namespace Program
