/*
 * Works out the per-user settings folder from XDG_DATA_HOME and the home folder. An absolute
 * XDG_DATA_HOME comes first, then a home-relative ".local/share", then a bare relative name.
 * DefaultSettingsDirectory reads the process environment and hands both values to
 * SettingsDirectoryFor, which works only from its arguments.
 */
#include "access/UserFolders.h"

#include <cstdlib>

#include "platform/FileSystem.h"
#include "platform/HomeFolder.h"
#include "platform/Utf16.h"

namespace Program {
namespace {

constexpr std::u16string_view kFolderName = u"Vorlane";

// Null when the variable is unset; a set but empty value is passed on and then skipped by
// SettingsDirectoryFor's empty checks.
std::optional<std::u16string> Environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return Vorlane::Utf8ToUtf16(value);
}

}  // namespace

std::u16string SettingsDirectoryFor(std::optional<std::u16string_view> xdgDataHome,
                                    std::optional<std::u16string_view> home) {
  // The base-directory convention ignores a relative XDG_DATA_HOME, so a
  // stray value cannot scatter the list into whatever folder we started in.
  if (xdgDataHome && !xdgDataHome->empty() && xdgDataHome->front() == u'/')
    return Vorlane::CombinePath(*xdgDataHome, kFolderName);
  // For example, home "/home/a" with no absolute XDG_DATA_HOME gives
  // "/home/a/.local/share/Vorlane".
  if (home && !home->empty())
    return Vorlane::CombinePath(Vorlane::CombinePath(*home, u".local/share"), kFolderName);
  return std::u16string(kFolderName);
}

std::u16string DefaultSettingsDirectory() {
  const auto xdg = Environment("XDG_DATA_HOME");
  const auto home = Vorlane::HomeFolder();
  return SettingsDirectoryFor(xdg ? std::optional<std::u16string_view>(*xdg) : std::nullopt,
                              home ? std::optional<std::u16string_view>(*home) : std::nullopt);
}

std::u16string VaultLocationFileIn(std::u16string_view settingsDirectory) {
  return Vorlane::CombinePath(settingsDirectory, u"vault-location.cfg");
}

}  // namespace Program
