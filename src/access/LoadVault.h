#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Program {

// True when a vault was chosen and unlocked.
bool LoadVaultFlow();

// Lists the vault files directly inside an existing folder (given as an
// absolute path) and lets the user pick one: its full path, or nullopt.
std::optional<std::u16string> SelectVaultFromDirectory(std::u16string_view folder);

// Full paths sorted ordinally with letter case ignored; names that differ
// only in case keep a fixed order among themselves.
void SortVaultPaths(std::vector<std::u16string>& paths);

}  // namespace Program
