#include "access/UserFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace {

TEST(UserFoldersTest, SettingsDirectoryFollowsXdgDataHomeOnlyWhenAbsolute) {
  struct Case {
    std::optional<std::u16string> xdg;
    std::optional<std::u16string> home;
    std::u16string expected;
  };
  const Case cases[] = {
      {u"/data", u"/home/u", u"/data/Vorlane"},
      {u"/data/", u"/home/u", u"/data/Vorlane"},
      {u"relative/data", u"/home/u", u"/home/u/.local/share/Vorlane"},
      {u"", u"/home/u", u"/home/u/.local/share/Vorlane"},
      {std::nullopt, u"/home/u", u"/home/u/.local/share/Vorlane"},
      {std::nullopt, u"/", u"/.local/share/Vorlane"},
      // No data folder known at all: the bare folder name, resolved where it is used.
      {std::nullopt, std::nullopt, u"Vorlane"},
      {u"rel", u"", u"Vorlane"},
  };
  for (const auto& c : cases) {
    const auto dir = Program::SettingsDirectoryFor(
        c.xdg ? std::optional<std::u16string_view>(*c.xdg) : std::nullopt,
        c.home ? std::optional<std::u16string_view>(*c.home) : std::nullopt);
    EXPECT_EQ(dir, c.expected);
  }
  EXPECT_EQ(Program::VaultLocationFileIn(u"/data/Vorlane"), u"/data/Vorlane/vault-location.cfg");
}

TEST(UserFoldersTest, DefaultReadsTheProcessEnvironment) {
  const char* savedXdg = std::getenv("XDG_DATA_HOME");
  const std::optional<std::string> xdg = savedXdg ? std::optional<std::string>(savedXdg) : std::nullopt;
  ::setenv("XDG_DATA_HOME", "/xdg-test-home", 1);
  const auto dir = Program::DefaultSettingsDirectory();
  if (xdg) ::setenv("XDG_DATA_HOME", xdg->c_str(), 1);
  else ::unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(dir, u"/xdg-test-home/Vorlane");
}

}  // namespace
