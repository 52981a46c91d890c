#pragma once
// The remembered-locations operations over the application state: the
// per-user folder and list file in s_settingsDirectory / s_vaultLocationFile,
// the open vault's path in s_vaultPath and its preference in
// s_rememberVaultLocation.
#include <string>
#include <string_view>
#include <vector>

namespace Program {

// Fixes s_settingsDirectory and s_vaultLocationFile from the environment,
// and starts the run with no problem of the list reported yet; the program
// entry calls it once, before the list is first read.
void InitializeSettingsLocation();

// Shows `context` followed by `problem` as an error (the user waits for a
// key) the first time that problem comes up in the run; later it is not
// shown again. A data folder that is not private, or a list file that
// cannot be read, is then named once, at start-up, not by every flow that
// touches the list.
void ReportListProblemOnce(std::u16string_view context, const std::u16string& problem);

std::vector<std::u16string> ReadRememberedVaultPaths();
void WriteRememberedVaultPaths(const std::vector<std::u16string>& paths);
bool IsVaultLocationRemembered(std::u16string_view path);
// The same, false when the list cannot be read: what the Remember switch
// shows is what the list holds.
bool IsVaultLocationRememberedOrNot(std::u16string_view path);
// Brings the list in line with s_rememberVaultLocation for s_vaultPath.
// When that fails, s_rememberVaultLocation is set to what the list holds
// (off when it cannot be read) before the error is raised.
void SaveVaultLocationPreference();
// The remembered vaults whose files still exist and carry the signature.
// A list that cannot be used (its folder not private or not there, the
// file unreadable) is reported once per run and offers nothing; nothing in
// it is changed.
std::vector<std::u16string> ExistingRememberedVaults();
// Writes the list back with only the remembered vaults that still exist,
// in the current form. The list is filtered again as it is written, so a
// vault another window remembered since it was last read stays.
void WriteBackExistingRememberedVaults();

}  // namespace Program
