// What saving files needs beside the guarded save: links followed as the
// kernel would, complete writes, and renames that replace nothing.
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

}  // namespace Vorlane
