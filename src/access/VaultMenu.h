#pragma once
// Where a run begins and ends: the program entry and the vault menu.
#include <functional>

namespace Program {

// The flows the vault menu hands over to. The program wires in the real
// ones where it is put together; tests wire in stand-ins.
struct VaultMenuFlows {
  std::function<bool()> TryResolveRememberedVault;
  std::function<bool()> UnlockExistingVault;
  std::function<bool()> CreateNewVaultFlow;
  std::function<bool()> LoadVaultFlow;
  std::function<bool()> TotpMenu;
};

// Hides the cursor and runs the vault menu; however the menu is left (an
// error included), closes the open vault, resets the colours and shows the
// cursor again. An error still propagates after that clean-up.
void Main(const VaultMenuFlows& flows);

// Fixes the per-user file locations, offers the remembered vaults once, then
// shows the vault menu until the user ends the program (0, Esc, or E on the
// TOTP screen).
void VaultSelectorLoop(const VaultMenuFlows& flows);

}  // namespace Program
