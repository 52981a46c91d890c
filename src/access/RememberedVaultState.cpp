/*
 * Implements the remembered-locations operations by passing the settings folder and list file held
 * in application state to the explicit-path functions. A run-wide set of problem texts already
 * shown limits each list problem to one error screen. Saving the preference resets the Remember
 * switch from the list when the save fails. The existing-vault views keep only paths that carry
 * the vault signature.
 */
#include "access/RememberedVaultState.h"

#include <exception>
#include <set>

#include "access/RememberedVaults.h"
#include "access/UserFolders.h"
#include "console/StatusScreens.h"
#include "platform/Errors.h"
#include "vault/AppState.h"
#include "vault/VaultFile.h"

namespace Program {
namespace {

std::set<std::u16string>& ReportedListProblems() {
  // Keyed by the problem text alone, so the same problem under a different context is still shown
  // only once.
  static std::set<std::u16string> reported;
  return reported;
}

}  // namespace

void InitializeSettingsLocation() {
  s_settingsDirectory = DefaultSettingsDirectory();
  s_vaultLocationFile = VaultLocationFileIn(s_settingsDirectory);
  // Emptied along with the new location, so problems noted earlier can be shown again.
  ReportedListProblems().clear();
}

void ReportListProblemOnce(std::u16string_view context, const std::u16string& problem) {
  // insert reports false when the text is already there, and then nothing is shown.
  if (!ReportedListProblems().insert(problem).second) return;
  ShowErrorAndWait(std::u16string(context) + problem);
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

bool IsVaultLocationRememberedOrNot(std::u16string_view path) {
  try {
    return IsVaultLocationRemembered(path);
  } catch (const std::exception&) {
    return false;
  }
}

void SaveVaultLocationPreference() {
  try {
    SaveVaultLocationPreferenceTo(s_settingsDirectory, s_vaultLocationFile, s_vaultPath, s_rememberVaultLocation);
  } catch (const std::exception&) {
    // The switch is resynced from the list before the original error is rethrown unchanged.
    s_rememberVaultLocation = IsVaultLocationRememberedOrNot(s_vaultPath);
    throw;
  }
}

namespace {

bool IsVault(const std::u16string& path) { return HasVorlaneSignatureSafe(path); }

}  // namespace

void WriteBackExistingRememberedVaults() {
  // The filter runs on the paths re-read under the save lock, not on an earlier copy.
  UpdateRememberedVaultPathsIn(s_settingsDirectory, s_vaultLocationFile,
                               [](std::vector<std::u16string> paths) { return FilterExistingVaults(paths, IsVault); });
}

std::vector<std::u16string> ExistingRememberedVaults() {
  RememberedVaultList list;
  try {
    list = ReadRememberedVaultListFrom(s_settingsDirectory, s_vaultLocationFile);
  } catch (const Vorlane::Error& error) {
    // A raised error and a file problem are reported through the same once-only path.
    ReportListProblemOnce(kRememberedListUnreadable, error.Message());
    return {};
  }
  if (list.problem) {
    ReportListProblemOnce(kRememberedListUnreadable, *list.problem);
    return {};
  }
  return FilterExistingVaults(list.paths, IsVault);
}

}  // namespace Program
