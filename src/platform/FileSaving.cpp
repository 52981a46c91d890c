// Saving files: through "<name>.tmp", fsync and rename, following a link at
// the name when asked, and replacing only what the caller allows.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/FileSystem.h"
#include "platform/PosixFile.h"
#include "platform/Utf16.h"

namespace Vorlane {
namespace {

using PosixFile::Fd;
using PosixFile::Native;
using PosixFile::ThrowIo;

// As the kernel's own limit on links followed in one lookup.
constexpr int kMaxLinkHops = 40;

// The kernel's rule for links in a folder everyone may write into and no
// one may delete others' files from (/tmp): it follows one only for its
// owner or the folder's. Resolving links here by hand bypasses that rule,
// so a save applies it itself; otherwise another user could point the
// name of a vault that is gone at a file of his choosing.
void RefuseForeignLinkInSharedFolder(const std::u16string& link, const struct stat& st) {
  std::string folder = Native(GetDirectoryName(link));
  if (folder.empty()) folder = ".";
  struct stat dir {};
  if (::stat(folder.c_str(), &dir) != 0) ThrowIo(u"Could not examine the folder of", link, errno);
  const bool shared = (dir.st_mode & S_ISVTX) != 0 && (dir.st_mode & S_IWOTH) != 0;
  if (!shared || st.st_uid == ::geteuid() || st.st_uid == dir.st_uid) return;
  throw IoError(u"'" + link + u"' is a link another user put in a shared folder; it is not followed.");
}

std::u16string FollowLinks(std::u16string_view path, bool forSaving) {
  std::u16string current(path);
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat st {};
    const std::string native = Native(current);
    if (::lstat(native.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    if (forSaving) RefuseForeignLinkInSharedFolder(current, st);
    std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
    const ssize_t n = ::readlink(native.c_str(), target.data(), target.size());
    if (n < 0) ThrowIo(u"Could not read the link", current, errno);
    target.resize(static_cast<std::size_t>(n));
    current = CombinePath(GetDirectoryName(current), Utf8ToUtf16(target));
  }
  ThrowIo(u"Could not follow", path, ELOOP);
}

void SyncDirectoryOf(std::u16string_view path) {
  std::string dir = Native(GetDirectoryName(path));
  if (dir.empty()) dir = ".";
  const Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // The rename is done; a folder we cannot open cannot be synced either.
  if (fd.get() >= 0) ::fsync(fd.get());
}

// Opens "<name>.tmp" for writing: created 0600 when missing, never through
// a link, never blocking on a FIFO, and refused unless it is a regular file.
// Emptied only once it is known to be one.
Fd OpenTemporary(const std::string& temp, std::u16string_view shown) {
  Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600));
  // A FIFO with no reader answers ENXIO to a non-blocking open for writing.
  if (fd.get() < 0 && errno == ENXIO) PosixFile::ThrowNotRegular(shown);
  if (fd.get() < 0) ThrowIo(u"Could not create", shown, errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) ThrowIo(u"Could not examine", shown, errno);
  if (!S_ISREG(st.st_mode)) PosixFile::ThrowNotRegular(shown);
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) ThrowIo(u"Could not open", shown, errno);
  if (::fchmod(fd.get(), 0600) != 0) ThrowIo(u"Could not protect", shown, errno);
  if (::ftruncate(fd.get(), 0) != 0) ThrowIo(u"Could not write", shown, errno);
  return fd;
}

[[noreturn]] void ThrowTaken(std::u16string_view target) {
  // A real folder in the way is the rename's own failure, as a plain
  // rename would report it.
  if (GetFileKindAtName(target) == FileKind::Directory) ThrowIo(u"Could not replace", target, EISDIR);
  throw FileExistsError(u"'" + std::u16string(target) + u"' already exists.");
}

}  // namespace

void PosixFile::WriteAll(int fd, std::span<const std::uint8_t> bytes, std::u16string_view path) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowIo(u"Could not write", path, errno);
    }
    done += static_cast<std::size_t>(n);
  }
}

void PosixFile::RenameWithoutReplacing(const std::string& temp, std::u16string_view target) {
  const std::string native = Native(target);
  if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, native.c_str(), RENAME_NOREPLACE) == 0) return;
  if (errno == EEXIST) ThrowTaken(target);
  if (errno != EINVAL && errno != ENOSYS) ThrowIo(u"Could not create", target, errno);
  PosixFile::LinkThenUnlink(temp, target);
}

void PosixFile::LinkThenUnlink(const std::string& temp, std::u16string_view target) {
  // link() never replaces: the file systems without RENAME_NOREPLACE still
  // refuse an existing name this way.
  if (::link(temp.c_str(), Native(target).c_str()) != 0) {
    if (errno == EEXIST) ThrowTaken(target);
    ThrowIo(u"Could not create", target, errno);
  }
  ::unlink(temp.c_str());
}

std::u16string ResolveSymbolicLinks(std::u16string_view path) { return FollowLinks(path, false); }

std::u16string ResolveSymbolicLinksToSave(std::u16string_view path) { return FollowLinks(path, true); }

void WriteFileAtomically(std::u16string_view path, std::span<const std::uint8_t> bytes, const ReplaceRules& rules) {
  const std::u16string target = rules.followLink ? ResolveSymbolicLinksToSave(path) : std::u16string(path);

  const std::u16string tempShown = target + u".tmp";
  const std::string temp = Native(tempShown);
  // Whatever stood at the temporary name and was refused stays as it was.
  Fd fd = OpenTemporary(temp, tempShown);
  try {
    PosixFile::WriteAll(fd.get(), bytes, tempShown);
    if (::fsync(fd.get()) != 0) ThrowIo(u"Could not flush", tempShown, errno);
    if (::close(fd.release()) != 0) ThrowIo(u"Could not close", tempShown, errno);
    if (!rules.mayReplace) {
      PosixFile::RenameWithoutReplacing(temp, target);
    } else if (::rename(temp.c_str(), Native(target).c_str()) != 0) {
      ThrowIo(u"Could not replace", target, errno);
    }
  } catch (...) {
    ::unlink(temp.c_str());
    throw;
  }
  SyncDirectoryOf(target);
}

void CreateNewFile(std::u16string_view path, std::span<const std::uint8_t> bytes) {
  const std::string native = Native(path);
  Fd fd(::open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600));
  if (fd.get() < 0) {
    if (errno == EEXIST) throw FileExistsError(u"The file '" + std::u16string(path) + u"' already exists.");
    ThrowIo(u"Could not create", path, errno);
  }
  try {
    PosixFile::WriteAll(fd.get(), bytes, path);
    if (::fsync(fd.get()) != 0) ThrowIo(u"Could not flush", path, errno);
    if (::close(fd.release()) != 0) ThrowIo(u"Could not close", path, errno);
  } catch (...) {
    ::unlink(native.c_str());
    throw;
  }
  SyncDirectoryOf(path);
}

}  // namespace Vorlane
