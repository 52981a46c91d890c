#include "access/RememberedVaultState.h"

#include "access/RememberedVaults.h"
#include "access/UserFolders.h"
#include "console/StatusScreens.h"
#include "vault/AppState.h"
#include "vault/VaultFile.h"

namespace Program {

void InitializeSettingsLocation() {
  s_settingsDirectory = DefaultSettingsDirectory();
  s_vaultLocationFile = VaultLocationFileIn(s_settingsDirectory);
}

std::vector<std::u16string> ReadRememberedVaultPaths() {
  return ReadRememberedVaultPathsFrom(s_settingsDirectory, s_vaultLocationFile);
}

void WriteRememberedVaultPaths(const std::vector<std::u16string>& paths) {
  WriteRememberedVaultPathsTo(s_settingsDirectory, s_vaultLocationFile, paths);
}

bool IsVaultLocationRemembered(std::u16string_view path) {
  return IsVaultLocationRememberedIn(s_settingsDirectory, s_vaultLocationFile, path);
}

void SaveVaultLocationPreference() {
  SaveVaultLocationPreferenceTo(s_settingsDirectory, s_vaultLocationFile, s_vaultPath, s_rememberVaultLocation);
}

namespace {

bool IsVault(const std::u16string& path) { return HasVorlaneSignatureSafe(path); }

}  // namespace

void WriteBackExistingRememberedVaults() {
  UpdateRememberedVaultPathsIn(s_settingsDirectory, s_vaultLocationFile,
                               [](std::vector<std::u16string> paths) { return FilterExistingVaults(paths, IsVault); });
}

std::vector<std::u16string> ExistingRememberedVaults() {
  const RememberedVaultList list = ReadRememberedVaultListFrom(s_settingsDirectory, s_vaultLocationFile);
  if (list.tooLarge) {
    ShowErrorAndWait(std::u16string(kRememberedListUnreadable) + *list.tooLarge);
    return {};
  }
  return FilterExistingVaults(list.paths, IsVault);
}

}  // namespace Program
