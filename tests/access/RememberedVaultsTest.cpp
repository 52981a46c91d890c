#include "access/RememberedVaults.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kit/ScriptedConsole.h"
#include "kit/Seams.h"
#include "kit/VirtualClock.h"
#include "platform/Current.h"
#include "platform/Errors.h"
#include "platform/PrivateFolder.h"
#include "platform/Utf16.h"
#include "support/FifoGuard.h"


namespace {

using TestSupport::TempFolder;
using TestSupport::WorkingFolder;
using Paths = std::vector<std::u16string>;

std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

class RememberedVaultsTest : public ::testing::Test {
 protected:
  TempFolder temp;
  // A settings folder whose parents do not exist yet.
  std::u16string dir = temp.Path("data/Vorlane");
  std::u16string file = temp.Path("data/Vorlane/vault-location.cfg");
  const std::string fileName = "data/Vorlane/vault-location.cfg";

  Paths Read() { return Program::ReadRememberedVaultPathsFrom(dir, file); }
  void Write(const Paths& paths) { Program::WriteRememberedVaultPathsTo(dir, file, paths); }
};

TEST_F(RememberedVaultsTest, ReadsBothFormsOfTheFile) {
  WorkingFolder cwd(temp.Native());
  const std::u16string base = temp.Path();
  struct Case {
    std::string content;
    Paths expected;
  };
  const Case cases[] = {
      {"", {}},
      {"/a/x.vault\r\n/b/y.vault\r\n", {u"/a/x.vault", u"/b/y.vault"}},
      {"\xEF\xBB\xBF/a\n/b", {u"/a", u"/b"}},
      {"/a\r/b\r", {u"/a", u"/b"}},
      {"/a\r\n\r\n   \n  /b  \r\t/c", {u"/a", u"/b", u"/c"}},
      {"rel.vault", {base + u"/rel.vault"}},
      {"/a/./b/../c.vault\n", {u"/a/c.vault"}},
      {"/caf\xC3\xA9/k\xC3\xBC.vault\n", {u"/caf\u00E9/k\u00FC.vault"}},
      // Repeats keep the first position; letter case makes another path on Linux.
      {"/a\n/b\n/a\n /a \n/A\n", {u"/a", u"/b", u"/A"}},
      // The older form: a True/False word, then at most one path.
      {"True\r\n/v/x.vault\r\n", {u"/v/x.vault"}},
      {"  tRUE \r\n  /v/x.vault  \r\n/ignored\r\n", {u"/v/x.vault"}},
      {std::string("\0True\0\n/v", 9), {u"/v"}},
      {"True\nrel.vault\n", {base + u"/rel.vault"}},
      {"False\n/v", {}},
      {" fAlSe \n/v\n/w", {}},
      {"True\n   \n/v", {}},
      {"True\r\n\r\n", {}},
      // A single line is always a path, even the word itself.
      {"True\r\n", {base + u"/True"}},
      {"False", {base + u"/False"}},
      {"Truex\n/v", {base + u"/Truex", u"/v"}},
      // A line no path can hold spoils the whole reading.
      {std::string("/a\n/b\0c\n", 8), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    temp.Write(fileName, c.content);
    EXPECT_EQ(Read(), c.expected);
  }
}

TEST_F(RememberedVaultsTest, MissingFileIsAnEmptyListAndTheFolderIsCreatedPrivate) {
  const auto list = Program::ReadRememberedVaultListFrom(dir, file);
  EXPECT_TRUE(list.paths.empty());
  EXPECT_FALSE(list.unreadable);
  EXPECT_FALSE(temp.Exists(fileName));
  EXPECT_EQ(temp.Mode("data/Vorlane"), 0700u);
  EXPECT_EQ(temp.Mode("data"), 0700u);
}

TEST_F(RememberedVaultsTest, FileThatIsNotRegularIsUnreadableWithoutBlocking) {
  temp.Write("data/Vorlane/placeholder", "");
  ASSERT_EQ(::mkfifo(temp.NativePath(fileName).c_str(), 0600), 0);
  auto list = Program::ReadRememberedVaultListFrom(dir, file);
  EXPECT_TRUE(list.paths.empty());
  EXPECT_TRUE(list.unreadable);

  ::unlink(temp.NativePath(fileName).c_str());
  std::filesystem::create_directory(temp.NativePath(fileName));
  list = Program::ReadRememberedVaultListFrom(dir, file);
  EXPECT_TRUE(list.paths.empty());
  EXPECT_TRUE(list.unreadable);
}

TEST_F(RememberedVaultsTest, WritesTheCleanedListWithCrLfPrivately) {
  WorkingFolder cwd(temp.Native());
  const std::string base = temp.Native();
  Write({u"/b", u"  ", u"", u"rel", u"/b", u"/a/../c", u" /sp ", u"/bad\nline", u"/caf\u00E9", u"/B"});
  EXPECT_EQ(temp.Read(fileName),
            "/b\r\n" + base + "/rel\r\n/c\r\n" + base + "/ /sp \r\n/caf\xC3\xA9\r\n/B\r\n");
  EXPECT_EQ(temp.Mode(fileName), 0600u);
  EXPECT_EQ(temp.Mode("data/Vorlane"), 0700u);
  EXPECT_FALSE(temp.Exists(fileName + ".tmp"));
  // Reading trims every line, so only white space at the end of a path is lost.
  EXPECT_EQ(Read(), (Paths{u"/b", temp.Path("rel"), u"/c", temp.Path(" /sp"), u"/caf\u00E9", u"/B"}));
}

TEST_F(RememberedVaultsTest, EmptyListDeletesTheFile) {
  Write({u"/v"});
  ASSERT_TRUE(temp.Exists(fileName));
  Write({u"   ", u""});
  EXPECT_FALSE(temp.Exists(fileName));
  EXPECT_NO_THROW(Write({}));  // nothing to delete is fine
  EXPECT_FALSE(temp.Exists(fileName));
}

// A link at the list's name (another user's, planted before the folder
// was private, or the user's own to a synced file) is never followed: the
// reading offers nothing and says why, and no change reads, writes or
// deletes through it. The file it names and the link stay as they are.
TEST_F(RememberedVaultsTest, ListReachedThroughALinkIsRefusedAndItsTargetKept) {
  temp.MakeFolders("data/Vorlane");
  temp.Write("notes.txt", "/v/mine.vault\r\n");
  std::filesystem::create_symlink("../../notes.txt", temp.NativePath(fileName));
  const auto isLink = [&] { return std::filesystem::is_symlink(std::filesystem::symlink_status(temp.NativePath(fileName))); };
  const std::u16string problem =
      u"'" + file + u"' is a symbolic link. Check its owner and permissions, or remove it.";

  const auto list = Program::ReadRememberedVaultListFrom(dir, file);
  EXPECT_TRUE(list.paths.empty());
  EXPECT_TRUE(list.unreadable);
  EXPECT_EQ(list.problem, problem);
  for (const Paths& paths : {Paths{}, Paths{u"/v"}}) {
    try {
      Write(paths);
      ADD_FAILURE() << "written through the link";
    } catch (const Vorlane::IoError& error) {
      EXPECT_EQ(error.Message(), problem);
    }
    EXPECT_THROW(Program::SaveVaultLocationPreferenceTo(dir, file, u"/v", true), Vorlane::IoError);
  }
  EXPECT_TRUE(isLink());
  EXPECT_EQ(temp.Read("notes.txt"), "/v/mine.vault\r\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.NativePath("data/Vorlane")), {}), 1);
}

// A data folder others may write to is not used at all: every reading and
// change refuses before anything in it is touched.
TEST_F(RememberedVaultsTest, FolderOthersMayWriteToIsNeverReadOrWritten) {
  for (const unsigned mode : {0777u, 0770u}) {
    SCOPED_TRACE(mode);
    temp.Write(fileName, "/v/a.vault\r\n");
    ASSERT_EQ(::chmod(temp.NativePath("data/Vorlane").c_str(), mode), 0);
    const std::string refusal = "Others may write to the folder '" + temp.NativePath("data/Vorlane") + "'";
    try {
      Read();
      ADD_FAILURE() << "read";
    } catch (const Vorlane::NotPrivateError& error) {
      EXPECT_TRUE(Vorlane::Utf16ToUtf8(error.Message()).starts_with(refusal)) << error.what();
    }
    EXPECT_THROW(Program::IsVaultLocationRememberedIn(dir, file, u"/v/a.vault"), Vorlane::NotPrivateError);
    EXPECT_THROW(Write({}), Vorlane::NotPrivateError);
    EXPECT_THROW(Program::SaveVaultLocationPreferenceTo(dir, file, u"/v/b.vault", true), Vorlane::NotPrivateError);
    EXPECT_EQ(temp.Read(fileName), "/v/a.vault\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.NativePath("data/Vorlane")), {}), 1);
    ASSERT_EQ(::chmod(temp.NativePath("data/Vorlane").c_str(), 0700), 0);
    EXPECT_EQ(Read(), Paths{u"/v/a.vault"});
  }
}

// The case: another user made the data folder first and put a link
// at the list's name to a file of the user's. Neither loading (the reading
// and the write-back of an empty list) nor remembering touches that file.
TEST_F(RememberedVaultsTest, AnotherUsersFolderWithALinkToTheUsersFileChangesNothing) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
  temp.MakeFolders("data/Vorlane");
  temp.Write("notes.txt", "my notes\n");
  const unsigned notesMode = temp.Mode("notes.txt");
  std::filesystem::create_symlink(temp.NativePath("notes.txt"), temp.NativePath(fileName));
  ASSERT_EQ(::lchown(temp.NativePath(fileName).c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chown(temp.NativePath("data/Vorlane").c_str(), 65534, 65534), 0);

  EXPECT_THROW(Read(), Vorlane::NotPrivateError);
  EXPECT_THROW(Write({}), Vorlane::NotPrivateError);
  EXPECT_THROW(Program::SaveVaultLocationPreferenceTo(dir, file, u"/v/a.vault", true), Vorlane::NotPrivateError);
  EXPECT_EQ(temp.Read("notes.txt"), "my notes\n");
  EXPECT_EQ(temp.Mode("notes.txt"), notesMode);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.NativePath("data/Vorlane")), {}), 1);
}

TEST_F(RememberedVaultsTest, OlderFormIsRewrittenInTheCurrentForm) {
  temp.Write(fileName, "True\r\n/v/x.vault\r\n");
  Write(Read());
  EXPECT_EQ(temp.Read(fileName), "/v/x.vault\r\n");
}

TEST_F(RememberedVaultsTest, IsRememberedComparesAbsolutePathsExactly) {
  WorkingFolder cwd(temp.Native());
  Write({u"/a/x.vault", u"local.vault"});
  EXPECT_TRUE(Program::IsVaultLocationRememberedIn(dir, file, u"/a/x.vault"));
  EXPECT_TRUE(Program::IsVaultLocationRememberedIn(dir, file, u"/a/b/../x.vault"));
  EXPECT_TRUE(Program::IsVaultLocationRememberedIn(dir, file, u"local.vault"));
  EXPECT_FALSE(Program::IsVaultLocationRememberedIn(dir, file, u"/A/x.vault"));
  EXPECT_FALSE(Program::IsVaultLocationRememberedIn(dir, file, u"/a/y.vault"));
}

TEST_F(RememberedVaultsTest, PreferenceMovesRemovesOrAddsTheVault) {
  WorkingFolder cwd(temp.Native());
  struct Case {
    std::string before;  // file content; empty: no file
    const char16_t* vault;
    bool remember;
    std::string after;  // empty: no file
  };
  const std::string base = temp.Native();
  const Case cases[] = {
      {"/a\r\n/v\r\n/b\r\n", u"/v", true, "/a\r\n/b\r\n/v\r\n"},
      {"/a\r\n/v\r\n/b\r\n", u"/v", false, "/a\r\n/b\r\n"},
      {"/v\r\n", u"/v", false, ""},
      {"", u"/v", false, ""},
      {"", u"/v", true, "/v\r\n"},
      {"/a\r\n", u"v.vault", true, "/a\r\n" + base + "/v.vault\r\n"},
      {"/V\r\n", u"/v", true, "/V\r\n/v\r\n"},
      {"True\r\n/old\r\n", u"/x", false, "/old\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before + " / " + Vorlane::Utf16ToUtf8(c.vault) + (c.remember ? " on" : " off"));
    if (c.before.empty()) std::filesystem::remove(temp.NativePath(fileName));
    else temp.Write(fileName, c.before);
    Program::SaveVaultLocationPreferenceTo(dir, file, c.vault, c.remember);
    if (c.after.empty()) {
      EXPECT_FALSE(temp.Exists(fileName));
    } else {
      EXPECT_EQ(temp.Read(fileName), c.after);
    }
  }
}

TEST_F(RememberedVaultsTest, FilterKeepsExistingVaultsInOrderAndNeverOpensOddFiles) {
  temp.Write("one.vault", "VRLN\x03");
  temp.Write("foreign.vault", "not a vault");
  temp.Write("two.vault", "VRLN\x02");
  std::filesystem::create_directory(temp.NativePath("folder.vault"));
  ASSERT_EQ(::mkfifo(temp.NativePath("fifo.vault").c_str(), 0600), 0);
  const Paths list = {temp.Path("two.vault"),  temp.Path("missing.vault"), temp.Path("foreign.vault"),
                      temp.Path("folder.vault"), temp.Path("fifo.vault"),  temp.Path("one.vault")};
  Paths asked;
  const auto existing = Program::FilterExistingVaults(list, [&](const std::u16string& path) {
    asked.push_back(path);
    return path != temp.Path("foreign.vault");
  });
  EXPECT_EQ(existing, (Paths{temp.Path("two.vault"), temp.Path("one.vault")}));
  EXPECT_EQ(asked, (Paths{temp.Path("two.vault"), temp.Path("foreign.vault"), temp.Path("one.vault")}));
}

// A list that cannot be read whole is never replaced by what a reading
// made of it: recording a preference refuses with the reading's error.
// (Unreadable by mode needs an ordinary user; a FIFO refuses anyone.)
TEST_F(RememberedVaultsTest, ListThatCannotBeReadIsNeverRewritten) {
  Write({u"/v/a.vault", u"/v/b.vault"});
  const std::string listed = temp.Read(fileName);
  if (::geteuid() != 0) {
    ASSERT_EQ(::chmod(temp.NativePath(fileName).c_str(), 0200), 0);
    EXPECT_THROW(Program::SaveVaultLocationPreferenceTo(dir, file, u"/v/c.vault", true), Vorlane::IoError);
    EXPECT_THROW(Write({u"/v/c.vault"}), Vorlane::IoError);
    ASSERT_EQ(::chmod(temp.NativePath(fileName).c_str(), 0600), 0);
    EXPECT_EQ(temp.Read(fileName), listed);
  }
  std::filesystem::remove(temp.NativePath(fileName));
  ASSERT_EQ(::mkfifo(temp.NativePath(fileName).c_str(), 0600), 0);
  TestSupport::FifoGuard guard(temp.NativePath(fileName));
  EXPECT_THROW(Program::SaveVaultLocationPreferenceTo(dir, file, u"/v/c.vault", true), Vorlane::IoError);
  EXPECT_FALSE(guard.Release()) << "blocked on the FIFO";
  struct stat st {};
  ASSERT_EQ(::lstat(temp.NativePath(fileName).c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A clock on which the first wait tells that it is waiting and then waits
// itself until it is let go; later waits pass at once.
class GatedClock : public Vorlane::VirtualClock {
 public:
  void Sleep(int milliseconds) override {
    std::unique_lock lock(mutex_);
    if (!waiting_) {
      waiting_ = true;
      changed_.notify_all();
      changed_.wait(lock, [&] { return released_; });
    }
    VirtualClock::Sleep(milliseconds);
  }
  void AwaitWaiting() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return waiting_; });
  }
  void Release() {
    const std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool waiting_ = false;
  bool released_ = false;
};

// Two windows record their preferences at once, the first held back
// between writing its list and renaming it: the second waits for it,
// then reads the list the first wrote, so both changes survive.
TEST_F(RememberedVaultsTest, TwoWindowsRecordingAtOnceBothKeepTheirChange) {
  Write({u"/v/old.vault", u"/v/a.vault"});
  GatedClock clock;
  Vorlane::ScriptedConsole console(80, 25);
  const Vorlane::ScopedPlatform platform(console, clock);
  std::thread second;
  {
    const Vorlane::ScopedSaveHold hold([&] {
      if (second.joinable()) return;
      second = std::thread([&] { Program::SaveVaultLocationPreferenceTo(dir, file, u"/v/b.vault", true); });
      clock.AwaitWaiting();
    });
    Program::SaveVaultLocationPreferenceTo(dir, file, u"/v/a.vault", false);
  }
  clock.Release();
  second.join();
  EXPECT_EQ(temp.Read(fileName), "/v/old.vault\r\n/v/b.vault\r\n");
  EXPECT_EQ(temp.Mode(fileName), 0600u);
  // The list alone: no temporary file stays (the saves' locks are a folder).
  EXPECT_EQ(Vorlane::ListFiles(temp.Path("data/Vorlane")).size(), 1u);
}

TEST(RememberedVaultsFormatTest, ParseAndFormatAreInverse) {
  const Paths paths = {u"/x/a.vault", u"/y/\u00FC \u20AC.vault", u"/z/has  two spaces.vault"};
  const auto bytes = Program::FormatRememberedVaultPaths(paths);
  EXPECT_NE(bytes.front(), 0xEF);  // no byte-order mark
  EXPECT_EQ(Program::ParseRememberedVaultPaths(bytes), paths);
  EXPECT_EQ(Program::ParseRememberedVaultPaths(Bytes("")), Paths{});
}

}  // namespace
