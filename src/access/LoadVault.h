#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Program {

// True when a vault was chosen and unlocked.
bool LoadVaultFlow();

// The choosing half of LoadVaultFlow, everything before the unlock: true
// when a vault was chosen, its path then in s_vaultPath and
// s_rememberVaultLocation set for it; false after the flow's own messages.
bool ChooseVaultToLoad();

// Lists the vault files directly inside an existing folder (given as an
// absolute path) and lets the user pick one: its full path, or nullopt.
std::optional<std::u16string> SelectVaultFromDirectory(std::u16string_view folder);

// Full paths sorted ordinally with letter case ignored; names that differ
// only in case keep a fixed order among themselves.
void SortVaultPaths(std::vector<std::u16string>& paths);

}  // namespace Program
