// Temporary files of guarded saves: unnamed while written where the file
// system allows, then a fresh name no one holds, short enough for any name
// the folder accepts.
#include "platform/SaveTemporary.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <utility>

#include "platform/GuardedSave.h"
#include "platform/TypedText.h"
#include "platform/Utf16.h"

namespace Vorlane {
namespace {

using PosixFile::Fd;
using PosixFile::Native;
using PosixFile::ThrowIo;

constexpr std::u16string_view kTempEnd = u".tmp";
constexpr std::size_t kHexDigits = 16;
// "." + the digits + ".tmp": what a temporary name adds to the saved one.
constexpr std::size_t kAddedLength = 1 + kHexDigits + 4;
constexpr std::size_t kDefaultNameLimit = NAME_MAX;
// Names another program already holds are skipped; this many in a row
// means something is wrong with the folder rather than with luck.
constexpr int kNameAttempts = 16;

std::uint64_t RandomNameNumber() {
  std::uint64_t value = 0;
  auto* bytes = reinterpret_cast<unsigned char*>(&value);
  std::size_t got = 0;
  while (got < sizeof value) {
    const ssize_t n = ::getrandom(bytes + got, sizeof value - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowIo(u"Could not name a temporary file for", u"random source", errno);
    }
    got += static_cast<std::size_t>(n);
  }
  return value;
}

std::function<std::uint64_t()>& NameSource() {
  static std::function<std::uint64_t()> source;
  return source;
}

// The saved name, cut at a character so that it and what a temporary name
// adds fit the folder's limit in UTF-8 bytes.
std::u16string_view ShortenedForTemporary(std::u16string_view savedName, std::size_t nameLimit) {
  const std::size_t room = nameLimit > kAddedLength + 1 ? nameLimit - kAddedLength : 1;
  std::size_t bytes = 0;
  std::size_t end = 0;
  while (end < savedName.size()) {
    const bool pair =
        end + 1 < savedName.size() && IsHighSurrogate(savedName[end]) && IsLowSurrogate(savedName[end + 1]);
    const std::size_t units = pair ? 2 : 1;
    const std::size_t length = Utf8Length(savedName.substr(end, units));
    if (bytes + length > room) break;
    bytes += length;
    end += units;
  }
  return savedName.substr(0, end);
}

std::u16string TemporaryName(std::u16string_view target, std::size_t nameLimit) {
  const std::uint64_t number = NameSource() ? NameSource()() : RandomNameNumber();
  const std::u16string saved = GetFileName(target);
  std::u16string name(target.substr(0, target.size() - saved.size()));
  name += ShortenedForTemporary(saved, nameLimit);
  name += u'.';
  name += PosixFile::SixteenHexDigits(number);
  name += kTempEnd;
  return name;
}

std::string FolderOf(std::u16string_view path) {
  std::string folder = Native(GetDirectoryName(path));
  return folder.empty() ? std::string(".") : folder;
}

// A file with no name in the target's folder, or none where the file
// system (or a missing /proc, through which it is named later) cannot.
Fd OpenUnnamed(std::u16string_view target) {
  if (::access("/proc/self/fd", X_OK) != 0) return Fd(-1);
  return Fd(::open(FolderOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
}

// Gives an unnamed file a fresh temporary name; a name taken by anything
// is skipped, never written through.
std::u16string NameUnnamed(int fd, std::u16string_view target, std::size_t nameLimit) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::u16string name = TemporaryName(target, nameLimit);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, Native(name).c_str(), AT_SYMLINK_FOLLOW) == 0) return name;
    if (errno != EEXIST) ThrowIo(u"Could not create", name, errno);
  }
  ThrowIo(u"Could not create a temporary file beside", target, EEXIST);
}

// A new named file: O_EXCL skips any name taken, by a file, a link or
// anything else, and never writes through it. Another save clearing
// leftovers may take it between its creation and its lock, and remove it:
// such a name is given up too.
struct Opened {
  Fd fd;
  std::u16string name;  // empty while it has none
};

Opened OpenNamed(std::u16string_view target, std::size_t nameLimit) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::u16string name = TemporaryName(target, nameLimit);
    Fd fd(::open(Native(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600));
    if (fd.get() < 0) {
      if (errno != EEXIST) ThrowIo(u"Could not create", name, errno);
      continue;
    }
    struct stat st {};
    const bool locked = ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0;
    if ((!locked && errno == EWOULDBLOCK) || ::fstat(fd.get(), &st) != 0 || st.st_nlink == 0) continue;
    return {std::move(fd), std::move(name)};
  }
  ThrowIo(u"Could not create a temporary file beside", target, EEXIST);
}

// Locked before it has a name: no other save ever sees it unlocked.
Opened Open(std::u16string_view target, std::size_t nameLimit) {
  Fd unnamed = OpenUnnamed(target);
  if (unnamed.get() < 0) return OpenNamed(target, nameLimit);
  (void)::flock(unnamed.get(), LOCK_EX | LOCK_NB);
  return {std::move(unnamed), {}};
}

// The administrator's save of another user's file leaves it that user's.
// Where the file system keeps no owners, the file stays as it is made.
void KeepOwner(int fd, const struct stat* replaced) {
  if (replaced == nullptr || ::geteuid() != 0) return;
  if (::fchown(fd, replaced->st_uid, replaced->st_gid) != 0) return;
}

}  // namespace

bool IsTemporarySaveName(std::u16string_view name, std::u16string_view savedName, std::size_t nameLimit) {
  const std::u16string_view prefix = ShortenedForTemporary(savedName, nameLimit);
  if (prefix.empty() || name.size() != prefix.size() + kAddedLength) return false;
  if (name.substr(0, prefix.size()) != prefix || name[prefix.size()] != u'.') return false;
  if (name.substr(name.size() - kTempEnd.size()) != kTempEnd) return false;
  for (const char16_t c : name.substr(prefix.size() + 1, kHexDigits))
    if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) return false;
  return true;
}

std::function<std::uint64_t()> ExchangeSaveNameSource(std::function<std::uint64_t()> source) {
  return std::exchange(NameSource(), std::move(source));
}

std::size_t SaveTemporary::NameLimitBeside(std::u16string_view path) {
  const long limit = ::pathconf(FolderOf(path).c_str(), _PC_NAME_MAX);
  return limit > 0 ? static_cast<std::size_t>(limit) : kDefaultNameLimit;
}

SaveTemporary::Written SaveTemporary::Write(std::u16string_view target, std::span<const std::uint8_t> bytes,
                                            const struct stat* replaced) {
  const std::size_t nameLimit = NameLimitBeside(target);
  auto [fd, name] = Open(target, nameLimit);
  const bool unnamed = name.empty();
  const std::u16string shown = unnamed ? std::u16string(target) : name;
  try {
    PosixFile::WriteAll(fd.get(), bytes, shown);
    if (::fsync(fd.get()) != 0) ThrowIo(u"Could not flush", shown, errno);
    KeepOwner(fd.get(), replaced);
    if (unnamed) name = NameUnnamed(fd.get(), target, nameLimit);
    Fd lock(::dup(fd.get()));
    if (lock.get() < 0) ThrowIo(u"Could not create", name, errno);
    if (::close(fd.release()) != 0) ThrowIo(u"Could not close", name, errno);
    return {std::move(lock), std::move(name)};
  } catch (...) {
    if (!name.empty()) ::unlink(Native(name).c_str());
    throw;
  }
}

// A regular file of the pattern whose lock can be had belongs to no live
// save. Links, others' files and anything else of that name stay, and so
// does everything on a file system that keeps no locks.
void SaveTemporary::ClearLeftovers(int folderFd, std::u16string_view target) {
  const std::u16string savedName = GetFileName(target);
  const std::size_t nameLimit = NameLimitBeside(target);
  const int listFd = ::dup(folderFd);
  if (listFd < 0) return;
  DIR* dir = ::fdopendir(listFd);
  if (dir == nullptr) {
    ::close(listFd);
    return;
  }
  ::rewinddir(dir);
  while (const dirent* entry = ::readdir(dir)) {
    if (!IsTemporarySaveName(Utf8ToUtf16(entry->d_name), savedName, nameLimit)) continue;
    const Fd fd(::openat(folderFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) ::unlinkat(folderFd, entry->d_name, 0);
  }
  ::closedir(dir);
}

}  // namespace Vorlane
