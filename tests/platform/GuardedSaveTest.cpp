// Guarded saves against real files: the look at the file and the rename
// are one step for every program that saves the same way, temporary names
// are this save's own, and what a crashed save left is cleared.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include "kit/ScriptedConsole.h"
#include "kit/Seams.h"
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

// Another program's save in progress: it holds the folder's lock.
struct FolderLock {
  explicit FolderLock(const std::string& folder) : fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY)) {
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  }
  ~FolderLock() { ::close(fd); }
  int fd;
};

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
  dir.Write("v.vault", "original");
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
// of the pattern are a crashed save's and go; other names stay.
TEST(GuardedSaveTest, ClaimedNamesAreSkippedAndLeftoversCleared) {
  TempFolder dir;
  dir.Write("v.vault", "original");
  dir.Write("victim", "untouched");
  dir.Write("v.vault.00000000000000aa.tmp", "left by a crash");
  dir.Write("v.vault.tmp", "not ours");
  dir.Write("w.vault.00000000000000aa.tmp", "another vault's");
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
                                      "v.vault.tmp", "victim", "w.vault.00000000000000aa.tmp"}));
}

// Another save holding the lock is waited for a bounded time on the
// program's clock, then this save gives up and writes nothing.
TEST(GuardedSaveTest, ABusyFolderIsWaitedForAFewSecondsOnly) {
  TempFolder dir;
  dir.Write("v.vault", "original");
  Vorlane::ScriptedPlatform platform;
  {
    const FolderLock other(dir.Native());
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

// Two windows save at once: A is held between its look and its rename
// while B tries. B never looks before A's rename, and afterwards sees A's
// bytes, not its own last ones; A's bytes are the file whole.
TEST(GuardedSaveTest, TwoSavesAtOnceNeverMix) {
  TempFolder dir;
  dir.Write("v.vault", "original");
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
        Vorlane::SaveFileGuarded(dir.Path("v.vault"), Bytes("B's vault"), bRule);
      } catch (const Vorlane::SaveBusyError&) {
        bWasRefused = true;
      }
    });
    EXPECT_EQ(Vorlane::SaveFileGuarded(dir.Path("v.vault"), Bytes("A's vault"), Holding("original")),
              GuardedSaveOutcome::Replaced);
  }
  EXPECT_TRUE(bWasRefused);
  EXPECT_EQ(bLooked, 0);
  EXPECT_EQ(dir.Read("v.vault"), "A's vault");

  EXPECT_EQ(Vorlane::SaveFileGuarded(dir.Path("v.vault"), Bytes("B's vault"), bRule), GuardedSaveOutcome::Declined);
  EXPECT_EQ(bLooked, 1);
  EXPECT_EQ(dir.Read("v.vault"), "A's vault");
  EXPECT_EQ(FolderNames(dir), std::vector<std::string>{"v.vault"});
}

// A failure after the temporary file was written removes it and leaves
// the file as it was.
TEST(GuardedSaveTest, AFailureBeforeTheRenameLeavesTheFileAndNoTemporary) {
  TempFolder dir;
  dir.Write("v.vault", "original");
  const Vorlane::ScopedSaveHold hold([] { throw Vorlane::IoError(u"disk gone"); });
  EXPECT_THROW(Vorlane::SaveFileGuarded(dir.Path("v.vault"), Bytes("mine"), Holding("original")), Vorlane::IoError);
  EXPECT_EQ(dir.Read("v.vault"), "original");
  EXPECT_EQ(FolderNames(dir), std::vector<std::string>{"v.vault"});
}

}  // namespace
