#include "access/UserFolders.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "platform/PrivateFolder.h"
#include "platform/Utf16.h"
#include "support/ScopedEnvironment.h"
#include "support/TempFolder.h"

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

// The data folder is used only when nobody but its user could change it,
// as ssh treats its own folder. Modes are read, not enforced, so these
// refusals hold for root as for anyone.
class DataFolderTest : public ::testing::Test {
 protected:
  TestSupport::TempFolder temp;
  const std::u16string data = temp.Path("share/Vorlane");

  void MakeFolder(const std::string& name, unsigned mode) {
    std::filesystem::create_directories(temp.NativePath(name));
    ASSERT_EQ(::chmod(temp.NativePath(name).c_str(), mode), 0);
  }
  // The refusal's message, or "" when the folder was taken.
  std::u16string Refusal() {
    try {
      Vorlane::EnsurePrivateFolder(data);
      return u"";
    } catch (const Vorlane::NotPrivateError& error) {
      return error.Message();
    }
  }
};

TEST_F(DataFolderTest, MissingFoldersAreCreatedPrivate) {
  EXPECT_EQ(Refusal(), u"");
  EXPECT_EQ(temp.Mode("share/Vorlane"), 0700u);
  EXPECT_EQ(temp.Mode("share"), 0700u);
  EXPECT_EQ(Refusal(), u"");  // the second time it is simply there
}

TEST_F(DataFolderTest, FolderOthersMayWriteToIsRefusedAndNamed) {
  struct Case {
    unsigned mode;
    std::u16string refusal;  // empty: taken
  };
  const std::u16string named = u"Others may write to the folder '" + data + u"' ";
  const Case cases[] = {
      {0700, u""}, {0755, u""}, {0750, u""}, {0500, u""}, {0711, u""},
      {0777, named + u"(mode 0777)."}, {0770, named + u"(mode 0770)."}, {0720, named + u"(mode 0720)."},
      {0702, named + u"(mode 0702)."}, {01777, named + u"(mode 1777)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    MakeFolder("share/Vorlane", c.mode);
    EXPECT_EQ(Refusal(), c.refusal);
  }
}

// Whoever may rename entries in a folder above could swap the data folder
// for his own between a check and a use; a sticky bit stops him, as in /tmp.
TEST_F(DataFolderTest, FolderAboveThatOthersMayChangeIsRefusedBeforeAnythingIsMadeInIt) {
  const std::u16string holds = u"Others may write to the folder '" + temp.Path("share") + u"', which holds '" +
                               data + u"' ";
  MakeFolder("share", 0777);
  EXPECT_EQ(Refusal(), holds + u"(mode 0777).");
  EXPECT_FALSE(temp.Exists("share/Vorlane"));
  MakeFolder("share/Vorlane", 0700);
  EXPECT_EQ(Refusal(), holds + u"(mode 0777).");
  // The user's own group writing there is the user (a group of his own).
  MakeFolder("share", 0775);
  EXPECT_EQ(Refusal(), u"");
  MakeFolder("share", 01777);
  EXPECT_EQ(Refusal(), u"");
  MakeFolder("share", 0755);
  EXPECT_EQ(Refusal(), u"");
}

// A data folder reached through a link is judged where the link leads.
TEST_F(DataFolderTest, LinkedFolderIsJudgedAtItsTarget) {
  MakeFolder("share", 0700);
  MakeFolder("synced", 0777);
  std::filesystem::create_directory_symlink(temp.NativePath("synced"), temp.NativePath("share/Vorlane"));
  EXPECT_EQ(Refusal(), u"Others may write to the folder '" + data + u"' (mode 0777).");
  MakeFolder("synced", 0700);
  EXPECT_EQ(Refusal(), u"");
}

TEST_F(DataFolderTest, LinkOrAnotherUsersFileIsRefusedAtTheName) {
  const std::u16string file = temp.Path("list.cfg");
  EXPECT_NO_THROW(Vorlane::RefuseLinkOrForeignFile(file));  // nothing there
  temp.Write("list.cfg", "/v\r\n");
  EXPECT_NO_THROW(Vorlane::RefuseLinkOrForeignFile(file));
  temp.Write("notes.txt", "mine");
  std::filesystem::remove(temp.NativePath("list.cfg"));
  std::filesystem::create_symlink(temp.NativePath("notes.txt"), temp.NativePath("list.cfg"));
  try {
    Vorlane::RefuseLinkOrForeignFile(file);
    ADD_FAILURE() << "a link was taken";
  } catch (const Vorlane::NotPrivateError& error) {
    EXPECT_EQ(error.Message(), u"'" + file + u"' is a symbolic link.");
  }
}

// Root's own folders are fine; another user's is refused to root as well,
// so root (a `su` shell that kept HOME, say) never writes into a user's
// data folder and never reads a list that user could have planted.
TEST_F(DataFolderTest, AnotherUsersFolderOrFileIsRefusedAlsoToRoot) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
  constexpr uid_t kOther = 65534;
  MakeFolder("share/Vorlane", 0700);
  EXPECT_EQ(Refusal(), u"");
  ASSERT_EQ(::chown(temp.NativePath("share/Vorlane").c_str(), kOther, kOther), 0);
  EXPECT_EQ(Refusal(), u"The folder '" + data + u"' belongs to another user (uid 65534).");

  ASSERT_EQ(::chown(temp.NativePath("share/Vorlane").c_str(), 0, 0), 0);
  ASSERT_EQ(::chown(temp.NativePath("share").c_str(), kOther, kOther), 0);
  EXPECT_EQ(Refusal(), u"The folder '" + temp.Path("share") + u"', which holds '" + data +
                           u"', belongs to another user (uid 65534).");

  // Another group writing in a folder above is another user.
  ASSERT_EQ(::chown(temp.NativePath("share").c_str(), 0, kOther), 0);
  ASSERT_EQ(::chmod(temp.NativePath("share").c_str(), 0770), 0);
  EXPECT_EQ(Refusal(), u"Others may write to the folder '" + temp.Path("share") + u"', which holds '" + data +
                           u"' (mode 0770).");

  temp.Write("list.cfg", "/v\r\n");
  ASSERT_EQ(::chown(temp.NativePath("list.cfg").c_str(), kOther, kOther), 0);
  try {
    Vorlane::RefuseLinkOrForeignFile(temp.Path("list.cfg"));
    ADD_FAILURE() << "another user's file was taken";
  } catch (const Vorlane::NotPrivateError& error) {
    EXPECT_EQ(error.Message(), u"'" + temp.Path("list.cfg") + u"' belongs to another user (uid 65534).");
  }
}

}  // namespace
