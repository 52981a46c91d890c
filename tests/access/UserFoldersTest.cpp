#include "access/UserFolders.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <optional>

#include "platform/Utf16.h"
#include "support/ScopedEnvironment.h"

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
  TestSupport::ScopedEnvironment xdg("XDG_DATA_HOME", "/xdg-test-home");
  EXPECT_EQ(Program::DefaultSettingsDirectory(), u"/xdg-test-home/Vorlane");
}

// Started with neither variable, the list must not land in ./Vorlane of
// whatever folder the program was started from.
TEST(UserFoldersTest, WithoutHomeOrXdgTheUserDatabaseGivesTheHome) {
  const passwd* user = ::getpwuid(::getuid());
  ASSERT_NE(user, nullptr);
  TestSupport::ScopedEnvironment xdg("XDG_DATA_HOME", std::nullopt);
  {
    TestSupport::ScopedEnvironment home("HOME", "/home/tester");
    EXPECT_EQ(Program::DefaultSettingsDirectory(), u"/home/tester/.local/share/Vorlane");
  }
  TestSupport::ScopedEnvironment home("HOME", std::nullopt);
  EXPECT_EQ(Program::DefaultSettingsDirectory(), Vorlane::Utf8ToUtf16(user->pw_dir) + u"/.local/share/Vorlane");
}

}  // namespace
