#include "access/LoadVault.h"

#include <algorithm>
#include <cstdint>
#include <exception>

#include "access/FlowFailure.h"
#include "access/RememberedVaultState.h"
#include "access/RememberedVaults.h"
#include "access/Unlock.h"
#include "console/FormScreen.h"
#include "console/Prompts.h"
#include "console/ScreenFrame.h"
#include "console/StatusScreens.h"
#include "platform/Current.h"
#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "platform/TypedPath.h"
#include "platform/Utf16.h"
#include "vault/AppState.h"
#include "vault/VaultFile.h"

namespace Program {

using Vorlane::ConsoleColor;

namespace {

// The remembered vaults that still exist, written back at once so vanished
// and foreign files leave the list. A list file that exists but could not
// be read is spared: the write-back refuses to replace it. A per-user
// folder that cannot be created or is not private leaves the list empty
// (said once per run), and loading by path still works.
std::vector<std::u16string> TakeRememberedVaults() {
  std::vector<std::u16string> existing;
  try {
    existing = ExistingRememberedVaults();
  } catch (const std::exception&) {
    return {};
  }
  // The list on screen comes from memory; a write-back that fails only
  // leaves stale entries in the file, which the next reading filters again.
  try {
    WriteBackExistingRememberedVaults();
  } catch (const std::exception&) {
  }
  return existing;
}

void ListRememberedVaults(Vorlane::Console& console, const std::vector<std::u16string>& vaults) {
  if (vaults.empty()) return;
  for (std::size_t i = 0; i < vaults.size(); ++i) {
    console.WriteLine(u"  " + Vorlane::ToU16(static_cast<std::int64_t>(i) + 1) + u". " +
                      Vorlane::GetFileName(vaults[i]));
    console.SetForegroundColor(ConsoleColor::DarkGray);
    console.WriteLine(u"     " + vaults[i]);
    console.ResetColor();
  }
  console.WriteLine();
}

// The vault file behind a typed answer, after the flow's own messages.
std::optional<std::u16string> ResolveTypedVault(std::u16string_view answer) {
  std::u16string path;
  try {
    path = Vorlane::MakeAbsolutePath(answer);
  } catch (const std::exception& e) {
    FailWith(u"Invalid path: " + Vorlane::ErrorMessage(e));
    return std::nullopt;
  }
  switch (Vorlane::GetFileKind(path)) {
    case Vorlane::FileKind::Directory:
      return SelectVaultFromDirectory(path);
    case Vorlane::FileKind::Missing:
      FailWith(u"Path does not exist.");
      return std::nullopt;
    case Vorlane::FileKind::Other:
      // A FIFO, device or socket: never opened, so nothing can block.
      FailWith(u"Selected file is not a Vorlane vault.");
      return std::nullopt;
    case Vorlane::FileKind::Regular:
      break;
  }
  try {
    if (!HasVorlaneSignature(path)) {
      FailWith(u"Selected file is not a Vorlane vault.");
      return std::nullopt;
    }
  } catch (const std::exception& e) {
    FailWith(u"Could not open vault: " + Vorlane::ErrorMessage(e));
    return std::nullopt;
  }
  return path;
}

}  // namespace

void SortVaultPaths(std::vector<std::u16string>& paths) {
  std::sort(paths.begin(), paths.end(), [](const std::u16string& a, const std::u16string& b) {
    const std::u16string upperA = Vorlane::ToUpperInvariant(a);
    const std::u16string upperB = Vorlane::ToUpperInvariant(b);
    if (upperA != upperB) return upperA < upperB;
    return a < b;
  });
}

bool LoadVaultFlow() {
  if (!ChooseVaultToLoad()) return false;
  if (UnlockExistingVault()) return true;
  s_vaultPath.clear();
  return false;
}

bool ChooseVaultToLoad() {
  const std::vector<std::u16string> remembered = TakeRememberedVaults();
  const FormScreen form(u"Load A Vault");
  Vorlane::Console& console = Vorlane::CurrentConsole();
  ListRememberedVaults(console, remembered);

  const std::optional<std::u16string> typed = ReadLineOrCancel(u"  Selection / Path: ");
  if (!typed) return false;
  const std::u16string answer = Vorlane::TrimTypedPath(*typed);

  std::int32_t number = 0;
  if (!remembered.empty() && Vorlane::TryParseInt32(answer, number) && number >= 1 &&
      static_cast<std::size_t>(number) <= remembered.size()) {
    s_vaultPath = remembered[static_cast<std::size_t>(number) - 1];
    s_rememberVaultLocation = true;
  } else {
    if (Vorlane::IsBlank(answer)) return false;
    const std::optional<std::u16string> path = ResolveTypedVault(answer);
    if (!path) return false;
    s_vaultPath = *path;
    s_rememberVaultLocation = IsVaultLocationRememberedOrNot(*path);
  }
  return true;
}

std::optional<std::u16string> SelectVaultFromDirectory(std::u16string_view folder) {
  std::vector<std::u16string> names;
  try {
    names = Vorlane::ListFiles(folder);
  } catch (const std::exception& e) {
    FailWith(u"Could not read folder: " + Vorlane::ErrorMessage(e));
    return std::nullopt;
  }
  std::vector<std::u16string> vaults;
  for (const std::u16string& name : names) {
    std::u16string path = Vorlane::CombinePath(folder, name);
    // A file that cannot be opened or read is left out without a word.
    if (HasVorlaneSignatureSafe(path)) vaults.push_back(std::move(path));
  }
  SortVaultPaths(vaults);

  const FormScreen form(u"Select Vault");
  Vorlane::Console& console = Vorlane::CurrentConsole();
  console.WriteLine(u"  Folder: " + std::u16string(folder));
  console.WriteLine();

  if (vaults.empty()) {
    console.SetForegroundColor(ConsoleColor::Yellow);
    console.WriteLine(u"  No Vorlane vault files found in this folder.");
    console.ResetColor();
    WaitForBack();
    return std::nullopt;
  }
  for (std::size_t i = 0; i < vaults.size(); ++i)
    console.WriteLine(u"  " + Vorlane::ToU16(static_cast<std::int64_t>(i) + 1) + u". " +
                      Vorlane::GetFileName(vaults[i]));
  console.WriteLine();

  const std::u16string count = Vorlane::ToU16(static_cast<std::int64_t>(vaults.size()));
  const std::optional<std::u16string> typed = ReadLineOrCancel(u"  Select vault (1-" + count + u", 0 to cancel): ");
  if (!typed) return std::nullopt;
  std::int32_t number = 0;
  if (!Vorlane::TryParseInt32(Vorlane::Trim(*typed), number) || number == 0) return std::nullopt;
  if (number < 0 || static_cast<std::size_t>(number) > vaults.size()) {
    FailWith(u"Invalid selection.");
    return std::nullopt;
  }
  return vaults[static_cast<std::size_t>(number) - 1];
}

}  // namespace Program
