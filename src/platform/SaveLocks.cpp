// Locks of guarded saves: the saved file's own, where only its owner can
// take it, and one in the user's private data folder, which no other user
// can reach whatever the saved file's mode or file system.
#include "platform/SaveLocks.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/Current.h"
#include "platform/GuardedSave.h"
#include "platform/PrivateFolder.h"
#include "platform/Utf16.h"

namespace Vorlane {
namespace {

using PosixFile::Fd;
using PosixFile::Native;
using PosixFile::ThrowIo;

constexpr mode_t kOthersMayOpen = S_IRWXG | S_IRWXO;
constexpr std::u16string_view kLockFolderName = u"locks";

bool SameInode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Takes `fd`'s exclusive lock, waiting at most what is left of the save's
// budget. A file system that keeps no locks is saved into without one.
void TakeLock(int fd, int& waited, std::u16string_view shown) {
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return;
    if (waited >= kSaveLockWaitMs) SaveLocks::ThrowBusy(shown);
    CurrentClock().Sleep(kSaveLockRetryMs);
    waited += kSaveLockRetryMs;
  }
}

// The file's path with its folder's links resolved, so that every name of
// one file in one folder gives one lock.
std::string ResolvedPath(const std::u16string& target) {
  std::string folder = Native(GetDirectoryName(target));
  if (folder.empty()) folder = ".";
  const std::unique_ptr<char, decltype(&::free)> real(::realpath(folder.c_str(), nullptr), &::free);
  return (real ? std::string(real.get()) : Native(GetFullPath(GetDirectoryName(target)))) + "/" +
         Native(GetFileName(target));
}

// FNV-1a: two files sharing a lock only wait for each other's saves.
std::u16string LockName(const std::string& resolved) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (const char c : resolved) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ull;
  }
  return PosixFile::SixteenHexDigits(hash) + u".lock";
}

}  // namespace

void SaveLocks::ThrowBusy(std::u16string_view shown) {
  throw SaveBusyError(u"'" + std::u16string(shown) + u"' is being saved by another program; try again in a moment.");
}

SaveLocks::Found SaveLocks::LockFileAt(const std::u16string& target, bool followLink, int& waited) {
  const std::string native = Native(target);
  Found found;
  // Unless links are followed, only a regular file is ever opened.
  if (!followLink && ::lstat(native.c_str(), &found.st) == 0 && !S_ISREG(found.st.st_mode) &&
      !S_ISDIR(found.st.st_mode)) {
    found.kind = Found::Kind::Other;
    return found;
  }
  found.fd = Fd(::open(native.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (found.fd.get() < 0) {
    if (errno == ENOENT) return {};
    // A link put there since it was looked at: look again.
    if (errno == ELOOP) return {Found::Kind::Changed};
    ThrowIo(u"Could not open", target, errno);
  }
  if (::fstat(found.fd.get(), &found.st) != 0) ThrowIo(u"Could not examine", target, errno);
  if (S_ISDIR(found.st.st_mode)) ThrowIo(u"Could not replace", target, EISDIR);
  if (!S_ISREG(found.st.st_mode)) {
    if (followLink) PosixFile::ThrowNotRegular(target);
    return {Found::Kind::Changed};
  }
  // Only the owner (and the administrator) can open a private file of the
  // owner's, so only the owner's own saves can hold its lock. A file others
  // can open is not locked at all: their lock would hold every save up.
  if (found.st.st_uid == ::geteuid() && (found.st.st_mode & kOthersMayOpen) == 0)
    TakeLock(found.fd.get(), waited, target);
  // Another save may have renamed its file over the path while this one
  // waited: the lock is then on a file the path no longer names.
  struct stat now {};
  found.kind =
      ::lstat(native.c_str(), &now) == 0 && SameInode(now, found.st) ? Found::Kind::Locked : Found::Kind::Changed;
  return found;
}

PosixFile::Fd SaveLocks::LockPrivately(std::u16string_view lockFolder, const std::u16string& target, int& waited) {
  if (lockFolder.empty()) return Fd(-1);
  // Only a folder of this user's own that no one else may change holds the
  // locks: another user's (root's run in a user's folder included) is left
  // untouched, and its refusal was told when the data folder was first read.
  try {
    EnsurePrivateFolder(lockFolder);
  } catch (const IoError&) {
    return Fd(-1);
  }
  const std::string folder = Native(CombinePath(lockFolder, kLockFolderName));
  (void)::mkdir(folder.c_str(), 0700);
  const std::string path = folder + "/" + Native(LockName(ResolvedPath(target)));
  Fd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600));
  struct stat st {};
  if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return Fd(-1);
  TakeLock(fd.get(), waited, target);
  return fd;
}

}  // namespace Vorlane
