#include "access/RememberedVaultOffer.h"

#include <cstdint>
#include <string>
#include <vector>

#include "access/RememberedVaultState.h"
#include "console/Kit.h"
#include "platform/Current.h"
#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "platform/Utf16.h"
#include "vault/AppState.h"

namespace Program {
namespace {

// The offer is a shortcut: when the list cannot be used there is nothing
// to offer (the reading said why, once), and the vault menu still works.
std::vector<std::u16string> VaultsToOffer() {
  try {
    return ExistingRememberedVaults();
  } catch (const Vorlane::Error&) {
    return {};
  }
}

// Tidying the file is a side effect of the offer; a list that cannot be
// rewritten (a read-only folder) still holds these vaults, so the offer goes on.
void TryWriteBack() {
  try {
    WriteBackExistingRememberedVaults();
  } catch (const Vorlane::Error&) {
  }
}

// Below the header drawn by the offer's form.
void DrawVaultList(const std::vector<std::u16string>& vaults) {
  Vorlane::Console& console = Vorlane::CurrentConsole();
  for (std::size_t i = 0; i < vaults.size(); ++i) {
    console.WriteLine(u"  " + Vorlane::ToU16(static_cast<std::int64_t>(i + 1)) + u". " +
                      Vorlane::GetFileName(vaults[i]));
    console.SetForegroundColor(Vorlane::ConsoleColor::DarkGray);
    console.WriteLine(u"     " + vaults[i]);
    console.ResetColor();
  }
  console.WriteLine();
}

}  // namespace

bool TryResolveRememberedVault() {
  const std::vector<std::u16string> vaults = VaultsToOffer();
  if (vaults.empty()) return false;
  TryWriteBack();
  const FormScreen form(u"Select Vault");
  DrawVaultList(vaults);

  const std::u16string count = Vorlane::ToU16(static_cast<std::int64_t>(vaults.size()));
  std::optional<std::u16string> answer =
      ReadLineOrCancel(u"  Select vault (1-" + count + u", 0 or ESC for vault menu): ");
  if (!answer) return false;
  std::int32_t choice = 0;
  if (!Vorlane::TryParseInt32(Vorlane::Trim(*answer), choice)) return false;
  if (choice < 1 || static_cast<std::size_t>(choice) > vaults.size()) return false;

  s_vaultPath = vaults[static_cast<std::size_t>(choice - 1)];
  s_rememberVaultLocation = true;
  return true;
}

}  // namespace Program
