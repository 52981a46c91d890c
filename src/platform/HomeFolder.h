#pragma once
// The user's home folder, as a shell finds it for `~`.
#include <optional>
#include <string>

namespace Vorlane {

// HOME when it is set and not empty, else the home folder the user database
// gives for this process's user; nullopt when neither knows one.
std::optional<std::u16string> HomeFolder();

}  // namespace Vorlane
