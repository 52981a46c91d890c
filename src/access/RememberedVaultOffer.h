#pragma once

namespace Program {

// The start-up offer: lists the remembered vaults that still exist (after
// writing that list back to the per-user file) and lets the user pick one by
// number. True when one was picked: s_vaultPath then holds it and
// s_rememberVaultLocation is on. False when none exists or none was picked,
// with the application state unchanged.
bool TryResolveRememberedVault();

}  // namespace Program
