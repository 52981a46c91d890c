#pragma once
// The remembered-locations operations over the application state: the
// per-user folder and list file in s_settingsDirectory / s_vaultLocationFile,
// the open vault's path in s_vaultPath and its preference in
// s_rememberVaultLocation.
#include <string>
#include <string_view>
#include <vector>

namespace Program {

// Fixes s_settingsDirectory and s_vaultLocationFile from the environment;
// the program entry calls it once, before the list is first read.
void InitializeSettingsLocation();

std::vector<std::u16string> ReadRememberedVaultPaths();
void WriteRememberedVaultPaths(const std::vector<std::u16string>& paths);
bool IsVaultLocationRemembered(std::u16string_view path);
// Brings the list in line with s_rememberVaultLocation for s_vaultPath.
void SaveVaultLocationPreference();
// The remembered vaults whose files still exist and carry the signature.
// A list file too large to read is reported as an error (the user waits
// for a key) and offers nothing; it is left as it is.
std::vector<std::u16string> ExistingRememberedVaults();
// Writes the list back with only the remembered vaults that still exist,
// in the current form. The list is filtered again as it is written, so a
// vault another window remembered since it was last read stays.
void WriteBackExistingRememberedVaults();

}  // namespace Program
