#pragma once
// Where the program keeps its per-user files: the list of remembered vaults,
// and the default place of new vaults and of exports. The program entry
// computes these once at start-up and stores them in the application state;
// everything else reads them from there.
#include <optional>
#include <string>
#include <string_view>

namespace Program {

// The per-user folder for a given environment: `<xdgDataHome>/Vorlane` when
// xdgDataHome is an absolute path, else `<home>/.local/share/Vorlane`. With
// no usable home either, the relative folder "Vorlane", which then resolves
// against the working folder wherever it is used. The folder is not created
// here: the list's own reading and writing create it (mode 0700).
std::u16string SettingsDirectoryFor(std::optional<std::u16string_view> xdgDataHome,
                                    std::optional<std::u16string_view> home);

// The same, from this process's XDG_DATA_HOME and home folder.
std::u16string DefaultSettingsDirectory();

// The file of remembered vault locations inside a settings folder.
std::u16string VaultLocationFileIn(std::u16string_view settingsDirectory);

}  // namespace Program
