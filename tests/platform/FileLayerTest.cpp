// The file layer against real files in a temporary folder: FIFOs refused
// without blocking, size limits, saves through links and creations that
// may not replace.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/GuardedSave.h"
#include "platform/PosixFile.h"
#include "platform/Utf16.h"
#include "support/FifoGuard.h"
#include "support/SaveBlocker.h"
#include "support/TempFolder.h"

namespace {

using TestSupport::TempFolder;

std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string Text(const Vorlane::SecureBytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

bool IsLink(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::string LinkTarget(const std::string& path) {
  std::string target(4096, '\0');
  const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
  target.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return target;
}

// Every way the program opens a file, on a FIFO with nobody at the other
// end, and on one with a reader waiting: refused at once, FIFO left alone.
TEST(FileLayerTest, FifosAreRefusedWithoutBlocking) {
  TempFolder dir;
  dir.Write("file", "content");
  const struct {
    const char* name;
    std::string fifo;
    std::function<void()> open;
  } cases[] = {
      {"read", dir.NativePath("fifo"), [&] { Vorlane::ReadRegularFile(dir.Path("fifo")); }},
      {"in parts", dir.NativePath("fifo"),
       [&] { Vorlane::ReadRegularFileInParts(dir.Path("fifo"), 100, [](std::span<const std::uint8_t>) {}); }},
      {"start", dir.NativePath("fifo"), [&] { Vorlane::ReadRegularFileStart(dir.Path("fifo"), 5); }},
      {"save", dir.NativePath("fifo"),
       [&] { Vorlane::SaveFileGuarded(dir.Path("fifo"), Bytes("new"), [](std::u16string_view) { return true; }); }},
  };
  for (bool withReader : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (withReader ? " with a reader" : ""));
      ASSERT_EQ(::mkfifo(c.fifo.c_str(), 0600), 0);
      const int reader = withReader ? ::open(c.fifo.c_str(), O_RDONLY | O_NONBLOCK) : -1;
      TestSupport::FifoGuard guard(c.fifo);
      EXPECT_THROW(c.open(), Vorlane::NotRegularFileError);
      EXPECT_FALSE(guard.Release()) << "blocked on the FIFO";
      if (reader >= 0) ::close(reader);
      struct stat st {};
      EXPECT_TRUE(::lstat(c.fifo.c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
      ::unlink(c.fifo.c_str());
    }
  }
  EXPECT_EQ(dir.Read("file"), "content");
}

TEST(FileLayerTest, SizeLimitIsCheckedBeforeReadingAndWhileReading) {
  TempFolder dir;
  dir.Write("ten", "0123456789");
  EXPECT_EQ(Text(Vorlane::ReadRegularFile(dir.Path("ten"), 10)), "0123456789");
  try {
    Vorlane::ReadRegularFile(dir.Path("ten"), 9);
    ADD_FAILURE() << "read";
  } catch (const Vorlane::FileTooLargeError& error) {
    EXPECT_EQ(error.Message(), u"'" + dir.Path("ten") + u"' is too large: more than 9 bytes.");
  }
  // A sparse file far beyond the limit is refused from its size alone.
  ASSERT_EQ(::truncate(dir.NativePath("ten").c_str(), 1ll << 40), 0);
  EXPECT_THROW(Vorlane::ReadRegularFile(dir.Path("ten"), 64ull << 20), Vorlane::FileTooLargeError);

  // A file that yields more than its size said (as one still being written
  // does) is refused once the limit is passed: /proc files report size 0.
  EXPECT_THROW(Vorlane::ReadRegularFile(u"/proc/self/maps", 16), Vorlane::FileTooLargeError);
  EXPECT_GT(Vorlane::ReadRegularFile(u"/proc/self/maps").size(), 16u);
}

// A save through a link writes the file the link names, in its own folder,
// and leaves the link a link; chains and relative targets included.
TEST(FileLayerTest, SaveThroughALinkReplacesTheTargetAndKeepsTheLink) {
  TempFolder dir;
  dir.Write("synced/real.vault", "old");
  ASSERT_EQ(::symlink("synced/real.vault", dir.NativePath("middle").c_str()), 0);
  ASSERT_EQ(::symlink(dir.NativePath("middle").c_str(), dir.NativePath("v.vault").c_str()), 0);

  const auto yes = [](std::u16string_view) { return true; };
  Vorlane::SaveFileGuarded(dir.Path("v.vault"), Bytes("new"), yes);

  EXPECT_TRUE(IsLink(dir.NativePath("v.vault")));
  EXPECT_TRUE(IsLink(dir.NativePath("middle")));
  EXPECT_EQ(LinkTarget(dir.NativePath("middle")), "synced/real.vault");
  EXPECT_EQ(dir.Read("synced/real.vault"), "new");
  EXPECT_EQ(dir.Mode("synced/real.vault"), 0600u);
  EXPECT_EQ(TestSupport::TemporarySavesBeside(dir.NativePath("synced/real.vault")), 0);
  EXPECT_EQ(TestSupport::TemporarySavesBeside(dir.NativePath("v.vault")), 0);

  // A dangling link gets its target created; without following, the link
  // itself is what is replaced.
  ASSERT_EQ(::symlink("gone/list.cfg", dir.NativePath("list.cfg").c_str()), 0);
  std::filesystem::create_directories(dir.NativePath("gone"));
  Vorlane::SaveFileGuarded(dir.Path("list.cfg"), Bytes("paths"), yes);
  EXPECT_TRUE(IsLink(dir.NativePath("list.cfg")));
  EXPECT_EQ(dir.Read("gone/list.cfg"), "paths");
  Vorlane::SaveRules noFollow;
  noFollow.followLink = false;
  Vorlane::SaveFileGuarded(dir.Path("list.cfg"), Bytes("plain"), yes, noFollow);
  EXPECT_FALSE(IsLink(dir.NativePath("list.cfg")));
  EXPECT_EQ(dir.Read("gone/list.cfg"), "paths");
}

// A creation ends at anything at the name, which stays; the temporary file
// goes. A real folder is the rename's own failure.
TEST(FileLayerTest, CreationRefusesAnythingAtTheName) {
  TempFolder dir;
  Vorlane::CreateNewFile(dir.Path("new"), Bytes("first"));
  EXPECT_EQ(dir.Read("new"), "first");

  dir.Write("file", "theirs");
  ASSERT_EQ(::symlink("nowhere", dir.NativePath("dangling").c_str()), 0);
  ASSERT_EQ(::symlink(dir.Native().c_str(), dir.NativePath("to-folder").c_str()), 0);
  for (const char* name : {"new", "file", "dangling", "to-folder"}) {
    SCOPED_TRACE(name);
    const std::string before = IsLink(dir.NativePath(name)) ? LinkTarget(dir.NativePath(name)) : dir.Read(name);
    EXPECT_THROW(Vorlane::CreateNewFile(dir.Path(name), Bytes("mine")), Vorlane::FileExistsError);
    EXPECT_EQ(IsLink(dir.NativePath(name)) ? LinkTarget(dir.NativePath(name)) : dir.Read(name), before);
    EXPECT_EQ(TestSupport::TemporarySavesBeside(dir.NativePath(name)), 0);
  }
  std::filesystem::create_directories(dir.NativePath("folder"));
  try {
    Vorlane::CreateNewFile(dir.Path("folder"), Bytes("mine"));
    ADD_FAILURE() << "saved";
  } catch (const Vorlane::FileExistsError&) {
    ADD_FAILURE() << "a folder is no file that exists";
  } catch (const Vorlane::IoError& error) {
    EXPECT_NE(error.Message().find(u"Could not replace"), std::u16string::npos);
  }

  // The way file systems without RENAME_NOREPLACE get the same refusal.
  dir.Write("t.tmp", "mine");
  EXPECT_THROW(Vorlane::PosixFile::LinkThenUnlink(dir.NativePath("t.tmp"), dir.Path("file")),
               Vorlane::FileExistsError);
  EXPECT_EQ(dir.Read("file"), "theirs");
  Vorlane::PosixFile::LinkThenUnlink(dir.NativePath("t.tmp"), dir.Path("moved"));
  EXPECT_EQ(dir.Read("moved"), "mine");
  EXPECT_FALSE(dir.Exists("t.tmp"));
}

}  // namespace
