// The program: Vorlane on the terminal it was started in.
#include <cstdio>
#include <exception>
#include <string>

#include "access/CreateVault.h"
#include "access/LoadVault.h"
#include "access/RememberedVaultOffer.h"
#include "access/Unlock.h"
#include "access/VaultMenu.h"
#include "platform/Errors.h"
#include "platform/TerminalSession.h"
#include "platform/Utf16.h"
#include "screens/TotpScreen.h"

int main() {
  // The vault menu hands an opened vault to the TOTP screen, which sits in
  // the layer above the menu, so the two meet only here.
  const Program::VaultMenuFlows flows{&Program::TryResolveRememberedVault, &Program::UnlockExistingVault,
                                      &Program::CreateNewVaultFlow, &Program::LoadVaultFlow, &Program::TotpMenu};
  try {
    return Vorlane::RunInTerminal([&flows] { Program::Main(flows); });
  } catch (const std::exception& error) {
    // The vault is closed and the terminal restored by now, so the message
    // lands on the user's normal screen.
    const std::string message = Vorlane::Utf16ToUtf8(Vorlane::ErrorMessage(error));
    std::fprintf(stderr, "Vorlane stopped after an unexpected error: %s\n", message.c_str());
  } catch (...) {
    std::fprintf(stderr, "Vorlane stopped after an unexpected error.\n");
  }
  return 2;
}
