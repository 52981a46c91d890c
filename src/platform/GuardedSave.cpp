// Saves that another program's save cannot interleave with: a temporary
// file of this save's own, and a lock on the file from the look at it to
// the rename.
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

[[noreturn]] void ThrowBusy(std::u16string_view shown) {
  throw SaveBusyError(u"'" + std::u16string(shown) + u"' is being saved by another program; try again in a moment.");
}

constexpr mode_t kOthersMayOpen = S_IRWXG | S_IRWXO;

bool SameInode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Takes `fd`'s exclusive lock, waiting at most what is left of the save's
// budget. A file system that keeps no locks is saved into without one.
void TakeLock(int fd, int& waited, std::u16string_view shown) {
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return;
    if (waited >= kSaveLockWaitMs) ThrowBusy(shown);
    CurrentClock().Sleep(kSaveLockRetryMs);
    waited += kSaveLockRetryMs;
  }
}

// What step 1 found at the path.
struct Found {
  enum class Kind { Locked, Missing, Changed } kind;
  Fd fd{-1};  // the file, its lock held while this lives (when it could be taken)
};

// Only the owner (and the administrator) can open a private file of the
// owner's, so only the owner's own saves can hold its lock. A file others
// can open is not locked at all: their lock would hold every save up.
Found LockFileAt(const std::u16string& target, int& waited) {
  Found found{Found::Kind::Locked, Fd(::open(Native(target).c_str(),
                                             O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC))};
  if (found.fd.get() < 0) {
    if (errno == ENOENT) return {Found::Kind::Missing};
    // A link put there since it was followed: follow it afresh.
    if (errno == ELOOP) return {Found::Kind::Changed};
    ThrowIo(u"Could not open", target, errno);
  }
  struct stat held {};
  if (::fstat(found.fd.get(), &held) != 0) ThrowIo(u"Could not examine", target, errno);
  if (S_ISDIR(held.st_mode)) ThrowIo(u"Could not replace", target, EISDIR);
  if (!S_ISREG(held.st_mode)) PosixFile::ThrowNotRegular(target);
  if (held.st_uid == ::geteuid() && (held.st_mode & kOthersMayOpen) == 0)
    TakeLock(found.fd.get(), waited, target);
  // Another save may have renamed its file over the path while this one
  // waited: the lock is then on a file the path no longer names.
  struct stat now {};
  if (::lstat(Native(target).c_str(), &now) != 0 || !SameInode(now, held)) found.kind = Found::Kind::Changed;
  return found;
}

// A regular file of the temporary pattern whose lock can be had belongs to
// no live save. Links, others' files and anything else of that name stay,
// and so does everything on a file system that keeps no locks.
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
    const Fd fd(::openat(folderFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) ::unlinkat(folderFd, entry->d_name, 0);
  }
  ::closedir(dir);
}

// A temporary file of this save's own, locked while it lives so that no
// other save takes it for a dead one's. `lock` keeps the lock once the
// file itself is closed.
struct Temporary {
  Fd fd;
  Fd lock;
  std::u16string name;
};

// A new file under a name no one holds yet: O_EXCL skips any name taken,
// by a file, a link or anything else, and never writes through it.
Temporary CreateTemporary(std::u16string_view target) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::u16string name = TemporaryName(target);
    Fd fd(::open(Native(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600));
    if (fd.get() < 0) {
      if (errno != EEXIST) ThrowIo(u"Could not create", name, errno);
      continue;
    }
    // Another save clearing leftovers may have taken it between the
    // creation and the lock, and removed it.
    struct stat st {};
    const bool locked = ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0;
    if ((!locked && errno == EWOULDBLOCK) || ::fstat(fd.get(), &st) != 0 || st.st_nlink == 0) continue;
    Fd lock(::dup(fd.get()));
    if (lock.get() < 0) {
      const int error = errno;
      ::unlink(Native(name).c_str());
      ThrowIo(u"Could not create", name, error);
    }
    return {std::move(fd), std::move(lock), std::move(name)};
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

// Writes the bytes beside the target and renames them onto it. False when
// the target was missing and another save created it first.
bool WriteAndRename(std::u16string_view target, std::span<const std::uint8_t> bytes, bool present) {
  Temporary temporary = CreateTemporary(target);
  const std::string temp = Native(temporary.name);
  try {
    PosixFile::WriteAll(temporary.fd.get(), bytes, temporary.name);
    if (::fsync(temporary.fd.get()) != 0) ThrowIo(u"Could not flush", temporary.name, errno);
    if (::close(temporary.fd.release()) != 0) ThrowIo(u"Could not close", temporary.name, errno);
    if (Hold()) Hold()();
    Rename(temp, target, present);
  } catch (const FileExistsError&) {
    ::unlink(temp.c_str());
    return false;
  } catch (...) {
    ::unlink(temp.c_str());
    throw;
  }
  return true;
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

GuardedSaveOutcome UpdateFileGuarded(
    std::u16string_view path, const std::function<GuardedChange(std::u16string_view target, bool present)>& decide) {
  int waited = 0;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::u16string target = ResolveSymbolicLinksToSave(path);
    const Found found = LockFileAt(target, waited);
    if (found.kind == Found::Kind::Changed) continue;
    const bool present = found.kind == Found::Kind::Locked;

    std::u16string folder = GetDirectoryName(target);
    if (folder.empty()) folder = u".";
    // A folder this program may write into but not open keeps its leftovers.
    const Fd folderFd(::open(Native(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folderFd.get() >= 0) ClearLeftovers(folderFd.get(), GetFileName(target));

    const GuardedChange change = decide(target, present);
    GuardedSaveOutcome outcome = GuardedSaveOutcome::Declined;
    if (change.action == GuardedChange::Action::Write) {
      if (!WriteAndRename(target, change.bytes, present)) continue;
      outcome = present ? GuardedSaveOutcome::Replaced : GuardedSaveOutcome::Created;
    } else if (change.action == GuardedChange::Action::Remove && present) {
      if (::unlink(Native(target).c_str()) != 0 && errno != ENOENT) ThrowIo(u"Could not delete", target, errno);
      outcome = GuardedSaveOutcome::Removed;
    }
    if (outcome != GuardedSaveOutcome::Declined && folderFd.get() >= 0) ::fsync(folderFd.get());
    return outcome;
  }
  // Replaced, created or relinked under this save again and again.
  ThrowBusy(path);
}

GuardedSaveOutcome SaveFileGuarded(std::u16string_view path, std::span<const std::uint8_t> bytes,
                                   const std::function<bool(std::u16string_view target)>& mayReplace) {
  return UpdateFileGuarded(path, [&](std::u16string_view target, bool present) {
    if (present && !mayReplace(target)) return GuardedChange{};
    return GuardedChange{GuardedChange::Action::Write, bytes};
  });
}

std::function<std::uint64_t()> ExchangeSaveNameSource(std::function<std::uint64_t()> source) {
  return std::exchange(NameSource(), std::move(source));
}

std::function<void()> ExchangeSaveHold(std::function<void()> hold) { return std::exchange(Hold(), std::move(hold)); }

}  // namespace Vorlane
