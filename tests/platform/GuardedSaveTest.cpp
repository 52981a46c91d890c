// Guarded saves against real files: the look at the file and the rename
// are one step for every window of its owner, no one else's lock holds a
// save up, temporary names are this save's own, and what a crashed save
// left is cleared.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "kit/ScriptedConsole.h"
#include "kit/Seams.h"
#include "kit/VirtualClock.h"
#include "platform/Current.h"
#include "platform/GuardedSave.h"
#include "platform/PosixFile.h"
#include "platform/Utf16.h"
#include "support/FifoGuard.h"
#include "support/TempFolder.h"

namespace {

using TestSupport::TempFolder;
using Vorlane::GuardedSaveOutcome;

std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// What a window last saw in the file decides whether it may replace it.
auto Holding(const std::string& expected) {
  return [expected](std::u16string_view target) {
    const Vorlane::SecureBytes now = Vorlane::ReadRegularFile(target);
    return std::string(now.begin(), now.end()) == expected;
  };
}

std::vector<std::string> FolderNames(const TempFolder& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Native()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A file as the program writes it: only its owner may open it.
void WritePrivate(const TempFolder& dir, const std::string& name, const std::string& bytes) {
  dir.Write(name, bytes);
  ASSERT_EQ(::chmod(dir.NativePath(name).c_str(), 0600), 0);
}

// A lock someone holds on a file or folder while this lives.
struct HeldLock {
  HeldLock(const std::string& path, int how) : fd(::open(path.c_str(), O_RDONLY)) {
    EXPECT_EQ(::flock(fd, how | LOCK_NB), 0);
  }
  ~HeldLock() { ::close(fd); }
  int fd;
};

// A clock on which the first wait lets `first` run, as another window
// would go on while this one waits.
class ClockThatActsOnFirstWait : public Vorlane::VirtualClock {
 public:
  explicit ClockThatActsOnFirstWait(std::function<void()> first) : first_(std::move(first)) {}
  void Sleep(int milliseconds) override {
    if (first_) std::exchange(first_, nullptr)();
    VirtualClock::Sleep(milliseconds);
  }

 private:
  std::function<void()> first_;
};

// Names are cut at a character, as far as the folder's limit needs.
TEST(GuardedSaveTest, TemporaryNamesOfLongNamesAreShortenedToTheLimit) {
  struct Case {
    std::u16string_view name;
    std::u16string_view saved;
    std::size_t limit;
    bool matches;
  };
  for (const Case& c : {Case{u"abcdefghi.0123456789abcdef.tmp", u"abcdefghij.vault", 30, true},
                        Case{u"abcdefghij.0123456789abcdef.tmp", u"abcdefghij.vault", 30, false},
                        Case{u"\u65e5\u672c\u8a9e.0123456789abcdef.tmp", u"\u65e5\u672c\u8a9e.vault", 30, true},
                        Case{u"\u65e5\u672c.0123456789abcdef.tmp", u"\u65e5\u672c\u8a9e.vault", 29, true},
                        Case{u"\u65e5\u672c\u8a9e.0123456789abcdef.tmp", u"\u65e5\u672c\u8a9e.vault", 29, false},
                        Case{u"a.0123456789abcdef.tmp", u"a\U0001F600", 25, true},
                        Case{u"a\U0001F600.0123456789abcdef.tmp", u"a\U0001F600", 26, true}}) {
    SCOPED_TRACE(Vorlane::Utf16ToUtf8(c.name) + " limit " + std::to_string(c.limit));
    EXPECT_EQ(Vorlane::IsTemporarySaveName(c.name, c.saved, c.limit), c.matches);
  }
}

TEST(GuardedSaveTest, TemporaryNamesAreTheSavedNameAndSixteenHexDigits) {
  EXPECT_TRUE(Vorlane::IsTemporarySaveName(u"v.vault.0123456789abcdef.tmp", u"v.vault"));
  for (const std::u16string_view other :
       {u"v.vault.tmp", u"v.vault.0123456789ABCDEF.tmp", u"v.vault.0123456789abcde.tmp",
        u"w.vault.0123456789abcdef.tmp", u"v.vault.0123456789abcdefa.tmp", u"v.vault-0123456789abcdef.tmp",
        u"v.vault.0123456789abcdef.tmpx"})
    EXPECT_FALSE(Vorlane::IsTemporarySaveName(other, u"v.vault")) << Vorlane::Utf16ToUtf8(other);
}

// The rule decides only when a file is there; a missing file is created
// fresh and private, replacing nothing.
TEST(GuardedSaveTest, ReplacesWhatTheRuleAcceptsAndCreatesWhatIsGone) {
  TempFolder dir;
  const std::u16string path = dir.Path("v.vault");
  WritePrivate(dir, "v.vault", "original");
  EXPECT_EQ(Vorlane::SaveFileGuarded(path, Bytes("mine"), Holding("something else")), GuardedSaveOutcome::Declined);
  EXPECT_EQ(dir.Read("v.vault"), "original");
  EXPECT_EQ(Vorlane::SaveFileGuarded(path, Bytes("mine"), Holding("original")), GuardedSaveOutcome::Replaced);
  EXPECT_EQ(dir.Read("v.vault"), "mine");

  ::unlink(dir.NativePath("v.vault").c_str());
  int asked = 0;
  const mode_t previous = ::umask(0);
  EXPECT_EQ(Vorlane::SaveFileGuarded(path, Bytes("again"), [&](std::u16string_view) { return ++asked > 0; }),
            GuardedSaveOutcome::Created);
  ::umask(previous);
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(dir.Read("v.vault"), "again");
  EXPECT_EQ(dir.Mode("v.vault"), 0600u);
  EXPECT_EQ(FolderNames(dir), std::vector<std::string>{"v.vault"});
}

// Names held by anything are skipped, never written through; regular files
// of the pattern are a crashed save's and go, unless a live save holds
// one's lock; other names stay.
TEST(GuardedSaveTest, ClaimedNamesAreSkippedAndLeftoversCleared) {
  TempFolder dir;
  WritePrivate(dir, "v.vault", "original");
  dir.Write("victim", "untouched");
  dir.Write("v.vault.00000000000000aa.tmp", "left by a crash");
  dir.Write("v.vault.tmp", "not ours");
  dir.Write("w.vault.00000000000000aa.tmp", "another vault's");
  dir.Write("v.vault.00000000000000bb.tmp", "a live save's");
  const HeldLock live(dir.NativePath("v.vault.00000000000000bb.tmp"), LOCK_EX);
  ASSERT_EQ(::symlink(dir.NativePath("victim").c_str(), dir.NativePath("v.vault.0000000000000001.tmp").c_str()), 0);
  ASSERT_EQ(::mkfifo(dir.NativePath("v.vault.0000000000000002.tmp").c_str(), 0600), 0);
  TestSupport::FifoGuard guard(dir.NativePath("v.vault.0000000000000002.tmp"));
  std::uint64_t next = 0;
  const Vorlane::ScopedSaveNameSource names([&] { return ++next; });

  EXPECT_EQ(Vorlane::SaveFileGuarded(dir.Path("v.vault"), Bytes("mine"), Holding("original")),
            GuardedSaveOutcome::Replaced);

  EXPECT_FALSE(guard.Release()) << "blocked on the FIFO";
  EXPECT_EQ(next, 3u);
  EXPECT_EQ(dir.Read("v.vault"), "mine");
  EXPECT_EQ(dir.Read("victim"), "untouched");
  EXPECT_EQ(FolderNames(dir),
            (std::vector<std::string>{"v.vault", "v.vault.0000000000000001.tmp", "v.vault.0000000000000002.tmp",
                                      "v.vault.00000000000000bb.tmp", "v.vault.tmp", "victim",
                                      "w.vault.00000000000000aa.tmp"}));
}

// Another save of the file holding its lock is waited for a bounded time
// on the program's clock, then this save gives up and writes nothing.
TEST(GuardedSaveTest, AnotherSaveOfTheFileIsWaitedForAFewSecondsOnly) {
  TempFolder dir;
  WritePrivate(dir, "v.vault", "original");
  Vorlane::ScriptedPlatform platform;
  {
    const HeldLock other(dir.NativePath("v.vault"), LOCK_EX);
    EXPECT_THROW(Vorlane::SaveFileGuarded(dir.Path("v.vault"), Bytes("mine"), Holding("original")),
                 Vorlane::SaveBusyError);
    const std::vector<int>& sleeps = platform.clock.Sleeps();
    EXPECT_EQ(std::accumulate(sleeps.begin(), sleeps.end(), 0), Vorlane::kSaveLockWaitMs);
    EXPECT_EQ(dir.Read("v.vault"), "original");
    EXPECT_EQ(FolderNames(dir), std::vector<std::string>{"v.vault"});
  }
  EXPECT_EQ(Vorlane::SaveFileGuarded(dir.Path("v.vault"), Bytes("mine"), Holding("original")),
            GuardedSaveOutcome::Replaced);
}

// Anyone who can read a folder can lock it, and anyone who can open a file
// can lock that: neither holds a save up. Saves lock only files that their
// owner alone can open, so a file whose mode was opened to others is saved
// without its lock (and is private again afterwards).
TEST(GuardedSaveTest, LocksOthersCanTakeHoldNoSaveUp) {
  struct Case {
    const char* what;
    bool onFolder;
    int how;
    mode_t fileMode;
  };
  for (const Case& c : {Case{"exclusive on the folder", true, LOCK_EX, 0600},
                        Case{"shared on the folder", true, LOCK_SH, 0600},
                        Case{"exclusive on a file others may read", false, LOCK_EX, 0644},
                        Case{"shared on a file its group may read", false, LOCK_SH, 0640}}) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    dir.Write("v.vault", "original");
    ASSERT_EQ(::chmod(dir.NativePath("v.vault").c_str(), c.fileMode), 0);
    Vorlane::ScriptedPlatform platform;
    const HeldLock other(c.onFolder ? dir.Native() : dir.NativePath("v.vault"), c.how);
    EXPECT_EQ(Vorlane::SaveFileGuarded(dir.Path("v.vault"), Bytes("mine"), Holding("original")),
              GuardedSaveOutcome::Replaced);
    EXPECT_TRUE(platform.clock.Sleeps().empty());
    EXPECT_EQ(dir.Read("v.vault"), "mine");
    EXPECT_EQ(dir.Mode("v.vault"), 0600u);
  }
}

// A save that waited while another one renamed its file over the path
// holds the lock of a file the path no longer names: it starts again and
// looks at the file that is there now.
TEST(GuardedSaveTest, ASaveThatWaitedLooksAtTheFileThatReplacedTheOneItWaitedFor) {
  TempFolder dir;
  WritePrivate(dir, "v.vault", "original");
  auto other = std::make_unique<HeldLock>(dir.NativePath("v.vault"), LOCK_EX);
  ClockThatActsOnFirstWait clock([&] {
    WritePrivate(dir, "other.tmp", "A's vault");
    ASSERT_EQ(::rename(dir.NativePath("other.tmp").c_str(), dir.NativePath("v.vault").c_str()), 0);
    other.reset();
  });
  Vorlane::ScriptedConsole console(80, 25);
  const Vorlane::ScopedPlatform platform(console, clock);
  std::string seen;
  const auto rule = [&](std::u16string_view target) {
    seen = dir.Read(Vorlane::Utf16ToUtf8(Vorlane::GetFileName(target)));
    return seen == "original";
  };
  EXPECT_EQ(Vorlane::SaveFileGuarded(dir.Path("v.vault"), Bytes("B's vault"), rule), GuardedSaveOutcome::Declined);
  EXPECT_EQ(seen, "A's vault");
  EXPECT_EQ(dir.Read("v.vault"), "A's vault");
}

// Two windows create the same new file: the one whose rename comes second
// replaces nothing, and looks at the first one's file as at any other.
TEST(GuardedSaveTest, TheSecondOfTwoCreationsLooksAtTheFirstOnesFile) {
  TempFolder dir;
  bool bDone = false;
  const Vorlane::ScopedSaveHold hold([&] {
    if (std::exchange(bDone, true)) return;
    EXPECT_EQ(Vorlane::SaveFileGuarded(dir.Path("v.vault"), Bytes("B's vault"), Holding("")),
              GuardedSaveOutcome::Created);
  });
  int aLooked = 0;
  EXPECT_EQ(Vorlane::SaveFileGuarded(dir.Path("v.vault"), Bytes("A's vault"),
                                     [&](std::u16string_view target) {
                                       ++aLooked;
                                       return Holding("")(target);
                                     }),
            GuardedSaveOutcome::Declined);
  EXPECT_EQ(aLooked, 1);
  EXPECT_EQ(dir.Read("v.vault"), "B's vault");
  EXPECT_EQ(FolderNames(dir), std::vector<std::string>{"v.vault"});
}

// Two windows of one user save at once: A is held between its look and
// its rename while B tries. B never looks before A's rename, and afterwards
// sees A's bytes, not its own last ones; A's bytes are the file whole.
// That holds whatever the file's mode: the file's own lock serves a private
// file, the lock in the user's data folder every file, one the group may
// open and one whose mode the file system fixes (as FAT or SMB show 0644).
TEST(GuardedSaveTest, TwoSavesAtOnceNeverMix) {
  struct Case {
    const char* what;
    mode_t mode;
    bool privateLock;
  };
  for (const Case& c : {Case{"private file, its own lock", 0600, false}, Case{"private file", 0600, true},
                        Case{"group may read", 0640, true}, Case{"group may write", 0660, true},
                        Case{"mode fixed by the file system", 0644, true}}) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    TempFolder data;
    dir.Write("v.vault", "original");
    ASSERT_EQ(::chmod(dir.NativePath("v.vault").c_str(), c.mode), 0);
    Vorlane::SaveRules rules;
    const std::u16string dataPath = data.Path();
    if (c.privateLock) rules.lockFolder = dataPath;
    Vorlane::ScriptedPlatform platform;
    int bLooked = 0;
    const auto bRule = [&](std::u16string_view target) {
      ++bLooked;
      return Holding("original")(target);
    };
    bool bWasRefused = false;
    {
      const Vorlane::ScopedSaveHold hold([&] {
        try {
          Vorlane::SaveFileGuarded(dir.Path("v.vault"), Bytes("B's vault"), bRule, rules);
        } catch (const Vorlane::SaveBusyError&) {
          bWasRefused = true;
        }
      });
      EXPECT_EQ(Vorlane::SaveFileGuarded(dir.Path("v.vault"), Bytes("A's vault"), Holding("original"), rules),
                GuardedSaveOutcome::Replaced);
    }
    EXPECT_TRUE(bWasRefused);
    EXPECT_EQ(bLooked, 0);
    EXPECT_EQ(dir.Read("v.vault"), "A's vault");

    EXPECT_EQ(Vorlane::SaveFileGuarded(dir.Path("v.vault"), Bytes("B's vault"), bRule, rules),
              GuardedSaveOutcome::Declined);
    EXPECT_EQ(bLooked, 1);
    EXPECT_EQ(dir.Read("v.vault"), "A's vault");
    EXPECT_EQ(FolderNames(dir), std::vector<std::string>{"v.vault"});
  }
}

// The lock in the data folder is one per file, whatever name the file is
// reached by: through a link to its folder it is the same lock, and
// another file's save is not held up by it.
TEST(GuardedSaveTest, ThePrivateLockIsNamedAfterTheResolvedFile) {
  TempFolder dir;
  TempFolder data;
  dir.Write("team/v.vault", "original");
  dir.Write("team/w.vault", "original");
  ASSERT_EQ(::chmod(dir.NativePath("team/v.vault").c_str(), 0660), 0);
  ASSERT_EQ(::symlink(dir.NativePath("team").c_str(), dir.NativePath("alias").c_str()), 0);
  const std::u16string dataPath = data.Path();
  Vorlane::SaveRules rules;
  rules.lockFolder = dataPath;
  Vorlane::ScriptedPlatform platform;
  std::vector<std::string> refused;
  bool othersDone = false;
  {
    const Vorlane::ScopedSaveHold hold([&] {
      if (std::exchange(othersDone, true)) return;
      for (const char* other : {"alias/v.vault", "team/w.vault"}) {
        try {
          Vorlane::SaveFileGuarded(dir.Path(other), Bytes("other"), [](std::u16string_view) { return true; }, rules);
        } catch (const Vorlane::SaveBusyError&) {
          refused.push_back(other);
        }
      }
    });
    Vorlane::SaveFileGuarded(dir.Path("team/v.vault"), Bytes("mine"), Holding("original"), rules);
  }
  EXPECT_EQ(refused, std::vector<std::string>{"alias/v.vault"});
  EXPECT_EQ(dir.Read("team/v.vault"), "mine");
  EXPECT_EQ(dir.Read("team/w.vault"), "other");
  EXPECT_EQ(data.Mode("locks"), 0700u);
}

// A failure after the temporary file was written removes it and leaves
// the file as it was.
TEST(GuardedSaveTest, AFailureBeforeTheRenameLeavesTheFileAndNoTemporary) {
  TempFolder dir;
  WritePrivate(dir, "v.vault", "original");
  const Vorlane::ScopedSaveHold hold([] { throw Vorlane::IoError(u"disk gone"); });
  EXPECT_THROW(Vorlane::SaveFileGuarded(dir.Path("v.vault"), Bytes("mine"), Holding("original")), Vorlane::IoError);
  EXPECT_EQ(dir.Read("v.vault"), "original");
  EXPECT_EQ(FolderNames(dir), std::vector<std::string>{"v.vault"});
}


// In a folder anyone may write into and no one may delete others' files
// from, a link is followed only when it is the user's own or the folder
// owner's, as the kernel itself follows them. Another owner needs the
// administrator to give a link away.
TEST(GuardedSaveTest, LinksInASharedStickyFolderAreFollowedOnlyForTheirRightfulOwners) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs root";
  constexpr uid_t kSomeoneElse = 4242;
  struct Case {
    const char* what;
    mode_t folderMode;
    uid_t folderOwner;
    uid_t linkOwner;
    bool followed;
  };
  const uid_t me = ::geteuid();
  for (const Case& c : {Case{"the user's own link", 01777, me, me, true},
                        Case{"another user's link", 01777, me, kSomeoneElse, false},
                        Case{"the folder owner's link", 01777, kSomeoneElse, kSomeoneElse, true},
                        Case{"another user's link, folder not sticky", 0777, me, kSomeoneElse, true},
                        Case{"another user's link, folder not world-writable", 01755, me, kSomeoneElse, true}}) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    WritePrivate(dir, "his/file", "his");
    ASSERT_EQ(::mkdir(dir.NativePath("shared").c_str(), 0700), 0);
    const std::string link = dir.NativePath("shared/v.vault");
    ASSERT_EQ(::symlink(dir.NativePath("his/file").c_str(), link.c_str()), 0);
    ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(::chown(dir.NativePath("shared").c_str(), c.folderOwner, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(::chmod(dir.NativePath("shared").c_str(), c.folderMode), 0);

    const auto save = [&] {
      return Vorlane::SaveFileGuarded(dir.Path("shared/v.vault"), Bytes("mine"), [](std::u16string_view) { return true; });
    };
    if (c.followed) {
      EXPECT_EQ(save(), GuardedSaveOutcome::Replaced);
      EXPECT_EQ(dir.Read("his/file"), "mine");
    } else {
      try {
        save();
        ADD_FAILURE() << "the link was followed";
      } catch (const Vorlane::IoError& error) {
        EXPECT_NE(error.Message().find(Vorlane::Utf8ToUtf16(link)), std::u16string::npos)
            << Vorlane::Utf16ToUtf8(error.Message());
      }
      EXPECT_EQ(dir.Read("his/file"), "his");
    }
    EXPECT_TRUE(std::filesystem::is_symlink(link));
  }
}

// Any name the folder takes can be saved, the longest included: 240 bytes
// of ASCII, 78 CJK characters and an extension, 255 bytes. Leftovers of
// the shortened pattern are cleared as any others.
TEST(GuardedSaveTest, NamesUpToTheFoldersLimitAreSaved) {
  std::u16string cjk;
  for (int i = 0; i < 78; ++i) cjk += u'\u4e00';
  for (const std::u16string& name : {std::u16string(234, u'a') + u".vault", cjk + u".vault",
                                     std::u16string(249, u'b') + u".vault"}) {
    SCOPED_TRACE(Vorlane::Utf8Length(name));
    TempFolder dir;
    const std::u16string path = Vorlane::CombinePath(dir.Path(), name);
    const std::string native = Vorlane::Utf16ToUtf8(path);
    std::u16string leftover;
    {
      const Vorlane::ScopedSaveHold hold([&] {
        for (const std::string& entry : FolderNames(dir)) leftover = Vorlane::Utf8ToUtf16(entry);
      });
      EXPECT_EQ(Vorlane::SaveFileGuarded(path, Bytes("first"), Holding("")), GuardedSaveOutcome::Created);
    }
    ASSERT_TRUE(Vorlane::IsTemporarySaveName(leftover, name)) << Vorlane::Utf16ToUtf8(leftover);
    EXPECT_LE(Vorlane::Utf8Length(leftover), 255u);
    std::ofstream(Vorlane::Utf16ToUtf8(Vorlane::CombinePath(dir.Path(), leftover))) << "crashed";
    EXPECT_EQ(Vorlane::SaveFileGuarded(path, Bytes("second"), Holding("first")), GuardedSaveOutcome::Replaced);
    EXPECT_EQ(Vorlane::ReadRegularFile(path).size(), 6u);
    EXPECT_EQ(FolderNames(dir).size(), 1u);
  }
}

// Where the file system can, the bytes are written before the file has
// any name: a save killed while writing leaves nothing behind. When the
// name is drawn, the file is already whole, and only open in this program.
TEST(GuardedSaveTest, TheTemporaryFileHasNoNameUntilItIsWritten) {
  TempFolder dir;
  const int probe = ::open(dir.Native().c_str(), O_TMPFILE | O_WRONLY, 0600);
  if (probe < 0) GTEST_SKIP() << "the file system of the test folder keeps no unnamed files";
  ::close(probe);
  const std::string bytes(5000, 'x');
  std::vector<std::string> named;
  long long unnamedSize = -1;
  const Vorlane::ScopedSaveNameSource names([&] {
    named = FolderNames(dir);
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
      std::error_code error;
      const std::string target = std::filesystem::read_symlink(fd.path(), error).string();
      if (target.rfind(dir.Native() + "/", 0) != 0 || target.find("(deleted)") == std::string::npos) continue;
      struct stat st {};
      if (::stat(fd.path().c_str(), &st) == 0) unnamedSize = st.st_size;
    }
    return std::uint64_t{7};
  });
  EXPECT_EQ(Vorlane::SaveFileGuarded(dir.Path("v.vault"), Bytes(bytes), Holding("")), GuardedSaveOutcome::Created);
  EXPECT_TRUE(named.empty());
  EXPECT_EQ(unnamedSize, 5000);
  EXPECT_EQ(dir.Read("v.vault"), bytes);
}

// The administrator saving a user's file (a su shell that kept HOME) leaves
// it the user's: the file keeps its owner and group, and the locks made in
// the user's data folder are the user's too, so the user's own saves can
// still take them. A file that was not there is the administrator's.
TEST(GuardedSaveTest, TheAdministratorsSaveKeepsTheOwnerAndGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  constexpr uid_t kUser = 4242;
  constexpr gid_t kGroup = 4343;
  TempFolder dir;
  TempFolder data;
  WritePrivate(dir, "v.vault", "original");
  ASSERT_EQ(::chown(dir.NativePath("v.vault").c_str(), kUser, kGroup), 0);
  ASSERT_EQ(::chown(data.Native().c_str(), kUser, kGroup), 0);
  const std::u16string dataPath = data.Path();
  Vorlane::SaveRules rules;
  rules.lockFolder = dataPath;
  const auto owner = [](const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return std::make_pair(st.st_uid, st.st_gid);
  };
  for (const char* name : {"v.vault", "new.vault"}) {
    SCOPED_TRACE(name);
    EXPECT_NE(Vorlane::SaveFileGuarded(dir.Path(name), Bytes("mine"), Holding("original"), rules),
              GuardedSaveOutcome::Declined);
    EXPECT_EQ(dir.Read(name), "mine");
    EXPECT_EQ(dir.Mode(name), 0600u);
  }
  EXPECT_EQ(owner(dir.NativePath("v.vault")), std::make_pair(kUser, kGroup));
  EXPECT_EQ(owner(dir.NativePath("new.vault")), std::make_pair(uid_t{0}, gid_t{0}));
  // The user's data folder is not root's: root's save puts no lock there.
  EXPECT_FALSE(std::filesystem::exists(data.NativePath("locks")));
}

}  // namespace
