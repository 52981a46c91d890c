#include "access/CreateVault.h"

#include <exception>
#include <optional>
#include <string>

#include "access/FlowFailure.h"
#include "access/MasterPassword.h"
#include "access/RememberedVaultState.h"
#include "access/VaultFileNames.h"
#include "console/FormScreen.h"
#include "console/Prompts.h"
#include "console/StatusScreens.h"
#include "platform/Current.h"
#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "platform/PrivateFolder.h"
#include "platform/TypedPath.h"
#include "platform/Utf16.h"
#include "vault/AppState.h"
#include "vault/VaultFile.h"

namespace Program {

using Vorlane::ConsoleColor;

namespace {

constexpr std::u16string_view kVaultNameTaken = u"A vault with that name already exists in this location.";

// The default folder for new vaults is the per-user data folder, not the
// program's: a build folder is wiped by a clean and an installed program's
// folder is not writable. It is shown with a trailing separator so the prompt
// reads as a folder.
std::u16string FolderForDisplay(const std::u16string& folder) {
  if (!folder.empty() && folder.back() == u'/') return folder;
  return folder + u'/';
}

// The vault's folder from the typed location: the default folder for a blank
// answer (quotes only included), else the absolute form of the answer.
std::u16string ResolveVaultFolder(std::u16string_view typed, const std::u16string& defaultFolder) {
  const std::u16string unquoted = Vorlane::TrimTypedPath(typed);
  if (Vorlane::IsBlank(unquoted)) return Vorlane::MakeAbsolutePath(defaultFolder);
  return Vorlane::MakeAbsolutePath(unquoted);
}

void ShowPasswordPolicy(Vorlane::Console& console) {
  console.SetForegroundColor(ConsoleColor::DarkGray);
  console.WriteLine(u"  Password policy:");
  console.WriteLine(u"    \u2022 At least 14 characters");
  console.WriteLine(u"    \u2022 At least one uppercase letter");
  console.WriteLine(u"    \u2022 At least one lowercase letter");
  console.WriteLine(u"    \u2022 At least one number");
  console.WriteLine(u"    \u2022 At least one symbol");
  console.ResetColor();
  console.WriteLine();
}

// The state of a freshly created vault, then the save. A failed save leaves
// no vault open: the password copy must not outlive a vault that was never written.
bool OpenAndSaveNewVault(const Vorlane::SecureChars& password) {
  s_vaultPassword = password.Clone();
  ClearEntriesSecurely();
  SetVaultSettings({});
  s_keyfileEnabled = false;
  ClearActiveKeyfileHash();
  try {
    SaveVault();
  } catch (const Vorlane::FileExistsError&) {
    // Another program put a file at the name while the passwords were
    // typed; the save refused to replace it.
    UnloadVault();
    return FailWith(kVaultNameTaken);
  } catch (const std::exception& e) {
    UnloadVault();
    return FailWith(Vorlane::ErrorMessage(e));
  }
  return true;
}

}  // namespace

bool CreateNewVaultFlow() {
  const FormScreen form(u"Create New Vault");
  Vorlane::Console& console = Vorlane::CurrentConsole();
  console.SetForegroundColor(ConsoleColor::DarkGray);
  console.WriteLine(u"  ESC cancels at any prompt.");
  console.WriteLine(u"  Press ENTER for the default vault name/location.");
  console.ResetColor();
  console.WriteLine();

  const std::optional<std::u16string> typedName = ReadLineOrCancel(u"  Vault name [totp.vault]: ");
  if (!typedName) return false;
  const std::u16string name = Vorlane::Trim(*typedName);

  const std::optional<std::u16string> typedLocation =
      ReadLineOrCancel(u"  Location [" + FolderForDisplay(s_settingsDirectory) + u"]: ");
  if (!typedLocation) return false;

  std::u16string folder;
  try {
    folder = ResolveVaultFolder(*typedLocation, s_settingsDirectory);
  } catch (const std::exception& e) {
    return FailWith(u"Invalid vault location: " + Vorlane::ErrorMessage(e));
  }
  try {
    // The default is the data folder, used only while it is private to
    // this user; a folder the user types is his own choice.
    if (Vorlane::IsBlank(Vorlane::TrimTypedPath(*typedLocation))) Vorlane::EnsurePrivateFolder(folder);
    else Vorlane::CreateDirectories(folder, 0700);
  } catch (const std::exception& e) {
    return FailWith(u"Could not create/access vault location: " + Vorlane::ErrorMessage(e));
  }

  std::u16string fileName;
  if (Vorlane::IsBlank(name)) {
    try {
      fileName = FindAvailableDefaultVaultName(folder);
    } catch (const std::exception& e) {
      return FailWith(Vorlane::ErrorMessage(e));
    }
  } else {
    fileName = NormalizeVaultFileName(name);
    if (fileName.empty()) return FailWith(u"Vault name is invalid.");
    if (IsVaultFileNameTaken(folder, fileName)) return FailWith(kVaultNameTaken);
  }

  s_vaultPath = Vorlane::CombinePath(folder, fileName);
  s_vaultName = fileName;

  const std::optional<bool> remember = PromptYesNo(u"  Remember this vault location on future launches? (Y/N): ");
  if (!remember) return false;
  s_rememberVaultLocation = *remember;

  if (!CreateVaultAtCurrentPath()) return false;

  // The vault is written and open by now; a list that cannot be updated
  // is reported (once: a list already reported unusable is not again, also
  // not after N), and the vault stays open, its Remember switch showing
  // what the list holds.
  try {
    SaveVaultLocationPreference();
  } catch (const std::exception& e) {
    ReportListProblemOnce(u"Could not update the remembered vault locations: ", Vorlane::ErrorMessage(e));
  }
  return true;
}

bool CreateVaultAtCurrentPath() {
  const std::u16string folder = Vorlane::GetDirectoryName(s_vaultPath);
  if (!Vorlane::IsBlank(folder)) {
    try {
      Vorlane::CreateDirectories(folder, 0700);
    } catch (const std::exception& e) {
      return FailWith(u"Could not create/access vault location: " + Vorlane::ErrorMessage(e));
    }
  }

  // A page of its own, written again at a new size while the password is typed.
  const FormScreen page(u"Create Vault");
  Vorlane::Console& console = Vorlane::CurrentConsole();
  console.WriteLine(u"  Vault: " + s_vaultName);
  console.WriteLine(u"  Path : " + s_vaultPath);
  console.WriteLine();
  ShowPasswordPolicy(console);

  const std::optional<Vorlane::SecureChars> password = ReadNewVaultPassword();
  if (!password) return false;
  // Both arrays wipe themselves when they go out of scope, however this ends.
  const std::optional<Vorlane::SecureChars> confirmation = ReadPassword(u"  Confirm password: ");
  if (!confirmation) return false;

  if (!PasswordsEqual(password->view(), confirmation->view())) return FailWith(u"Passwords do not match.");
  return OpenAndSaveNewVault(*password);
}

}  // namespace Program
