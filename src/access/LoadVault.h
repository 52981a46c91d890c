#pragma once

namespace Program {

// True when a vault was chosen and unlocked.
bool LoadVaultFlow();

}  // namespace Program
