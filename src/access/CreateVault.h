#pragma once

namespace Program {

// True when a new vault was written and is open.
bool CreateNewVaultFlow();

}  // namespace Program
