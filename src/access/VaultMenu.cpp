#include "access/VaultMenu.h"

#include "access/ChangedVaultQuestion.h"
#include "access/RememberedVaultState.h"
#include "console/Kit.h"
#include "platform/Current.h"
#include "vault/AppState.h"

namespace Program {
namespace {

// Runs the TOTP screen for the vault just opened and closes the vault
// afterwards, whatever the screen answered. True when the program is to end.
bool HandOver(const VaultMenuFlows& flows) {
  const bool endProgram = flows.TotpMenu();
  UnloadVault();
  return endProgram;
}

void DrawVaultMenu() {
  Vorlane::Console& console = Vorlane::CurrentConsole();
  console.Clear();
  DrawHeader(u"Vault");
  WriteSeparator();
  WriteMenuItem(u"1", u"Create New Vault");
  WriteMenuItem(u"2", u"Load A Vault");
  WriteMenuItem(u"0", u"Exit");
  WriteSeparator();
  console.WriteLine();
  console.Write(u"  Select: ");
}

bool IsDigitKey(int key, int digit) {
  return key == Vorlane::ConsoleKey::D0 + digit || key == Vorlane::ConsoleKey::NumPad0 + digit;
}

// Resets the console and closes the vault on every way out of the run.
class RunCleanup {
 public:
  RunCleanup() = default;
  RunCleanup(const RunCleanup&) = delete;
  RunCleanup& operator=(const RunCleanup&) = delete;
  ~RunCleanup() {
    UnloadVault();
    try {
      Vorlane::CurrentConsole().ResetColor();
    } catch (const Vorlane::ConsoleError&) {
      // The terminal layer resets the colours once more when it lets go.
    }
    TrySetCursorVisible(true);
  }
};

}  // namespace

void Main(const VaultMenuFlows& flows) {
  // The terminal layer speaks UTF-8 in both directions already; nothing to set.
  TrySetCursorVisible(false);
  RunCleanup cleanup;
  const ScopedChangedVaultQuestion askBeforeOverwriting;
  VaultSelectorLoop(flows);
}

void VaultSelectorLoop(const VaultMenuFlows& flows) {
  InitializeSettingsLocation();

  if (flows.TryResolveRememberedVault() && flows.UnlockExistingVault()) {
    if (HandOver(flows)) return;
  } else {
    UnloadVault();
  }

  WholeScreen menu(DrawVaultMenu);
  for (;;) {
    menu.Draw();
    const int key = menu.ReadKey().Key;
    if (IsDigitKey(key, 1)) {
      if (flows.CreateNewVaultFlow() && HandOver(flows)) return;
    } else if (IsDigitKey(key, 2)) {
      if (flows.LoadVaultFlow() && HandOver(flows)) return;
    } else if (IsDigitKey(key, 0) || key == Vorlane::ConsoleKey::Escape) {
      return;
    }
  }
}

}  // namespace Program
