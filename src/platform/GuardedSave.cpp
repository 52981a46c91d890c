// Saves that another program's save cannot interleave with: a temporary
// file of this save's own, and a lock on the folder from the look at the
// file to the rename.
#include "platform/GuardedSave.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "platform/Current.h"
#include "platform/PosixFile.h"
#include "platform/Utf16.h"

namespace Vorlane {
namespace {

using PosixFile::Fd;
using PosixFile::Native;
using PosixFile::ThrowIo;

constexpr std::u16string_view kTempEnd = u".tmp";
constexpr std::size_t kHexDigits = 16;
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

std::function<void()>& Hold() {
  static std::function<void()> hold;
  return hold;
}

std::u16string TemporaryName(std::u16string_view target) {
  const std::uint64_t number = NameSource() ? NameSource()() : RandomNameNumber();
  static constexpr char16_t kDigits[] = u"0123456789abcdef";
  std::u16string name(target);
  name += u'.';
  for (int shift = 60; shift >= 0; shift -= 4) name += kDigits[(number >> shift) & 0xF];
  name += kTempEnd;
  return name;
}

// The folder's lock, held while this lives. A folder this program may
// write into but not open, or whose file system keeps no locks, is saved
// into without one: the temporary names of their own still keep saves
// apart, only the look and the rename are then no longer one step.
struct FolderLock {
  Fd fd;
  bool held;
};

FolderLock LockFolder(const std::string& folder, std::u16string_view shown) {
  FolderLock lock{Fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)), false};
  if (lock.fd.get() < 0) return lock;
  int waited = 0;
  for (;;) {
    if (::flock(lock.fd.get(), LOCK_EX | LOCK_NB) == 0) {
      lock.held = true;
      return lock;
    }
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return lock;
    if (waited >= kSaveLockWaitMs)
      throw SaveBusyError(u"'" + std::u16string(shown) +
                          u"' is being saved by another program; try again in a moment.");
    CurrentClock().Sleep(kSaveLockRetryMs);
    waited += kSaveLockRetryMs;
  }
}

// A regular file of the temporary pattern left by a save that died before
// its rename. Links and anything else of that name are not ours to remove.
void ClearLeftovers(int folderFd, std::u16string_view savedName) {
  const int listFd = ::dup(folderFd);
  if (listFd < 0) return;
  DIR* dir = ::fdopendir(listFd);
  if (dir == nullptr) {
    ::close(listFd);
    return;
  }
  ::rewinddir(dir);
  while (const dirent* entry = ::readdir(dir)) {
    if (!IsTemporarySaveName(Utf8ToUtf16(entry->d_name), savedName)) continue;
    struct stat st {};
    if (::fstatat(folderFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
      ::unlinkat(folderFd, entry->d_name, 0);
  }
  ::closedir(dir);
}

// A new file under a name no one holds yet: O_EXCL skips any name taken,
// by a file, a link or anything else, and never writes through it.
std::pair<Fd, std::u16string> CreateTemporary(std::u16string_view target) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::u16string name = TemporaryName(target);
    Fd fd(::open(Native(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600));
    if (fd.get() >= 0) return {std::move(fd), std::move(name)};
    if (errno != EEXIST) ThrowIo(u"Could not create", name, errno);
  }
  ThrowIo(u"Could not create a temporary file beside", target, EEXIST);
}

void Rename(const std::string& temp, std::u16string_view target, bool mayReplace) {
  if (mayReplace) {
    if (::rename(temp.c_str(), Native(target).c_str()) != 0) ThrowIo(u"Could not replace", target, errno);
    return;
  }
  PosixFile::RenameWithoutReplacing(temp, target);
}

}  // namespace

bool IsTemporarySaveName(std::u16string_view name, std::u16string_view savedName) {
  if (savedName.empty() || name.size() != savedName.size() + 1 + kHexDigits + kTempEnd.size()) return false;
  if (name.substr(0, savedName.size()) != savedName || name[savedName.size()] != u'.') return false;
  if (name.substr(name.size() - kTempEnd.size()) != kTempEnd) return false;
  for (const char16_t c : name.substr(savedName.size() + 1, kHexDigits))
    if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) return false;
  return true;
}

GuardedSaveOutcome SaveFileGuarded(std::u16string_view path, std::span<const std::uint8_t> bytes,
                                   const std::function<bool(std::u16string_view target)>& mayReplace) {
  const std::u16string target = ResolveSymbolicLinks(path);
  std::u16string folder = GetDirectoryName(target);
  if (folder.empty()) folder = u".";
  const FolderLock lock = LockFolder(Native(folder), target);
  // Without the lock a temporary file there may be another save's, alive.
  if (lock.held) ClearLeftovers(lock.fd.get(), GetFileName(target));

  const FileKind found = GetFileKindAtName(target);
  if (found == FileKind::Directory) ThrowIo(u"Could not replace", target, EISDIR);
  // A link put there since it was followed, a FIFO or a device.
  if (found == FileKind::Other) PosixFile::ThrowNotRegular(target);
  const bool present = found == FileKind::Regular;
  if (present && !mayReplace(target)) return GuardedSaveOutcome::Declined;

  auto [fd, tempShown] = CreateTemporary(target);
  const std::string temp = Native(tempShown);
  try {
    PosixFile::WriteAll(fd.get(), bytes, tempShown);
    if (::fsync(fd.get()) != 0) ThrowIo(u"Could not flush", tempShown, errno);
    if (::close(fd.release()) != 0) ThrowIo(u"Could not close", tempShown, errno);
    if (Hold()) Hold()();
    Rename(temp, target, present);
  } catch (...) {
    ::unlink(temp.c_str());
    throw;
  }
  if (lock.fd.get() >= 0) ::fsync(lock.fd.get());
  return present ? GuardedSaveOutcome::Replaced : GuardedSaveOutcome::Created;
}

std::function<std::uint64_t()> ExchangeSaveNameSource(std::function<std::uint64_t()> source) {
  return std::exchange(NameSource(), std::move(source));
}

std::function<void()> ExchangeSaveHold(std::function<void()> hold) { return std::exchange(Hold(), std::move(hold)); }

}  // namespace Vorlane
