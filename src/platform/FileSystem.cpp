/*
 * Answers questions about files through stat and lstat, creates, deletes and lists files, and does
 * path arithmetic on UTF-16 strings. The queries turn a failed stat into Missing or false instead
 * of throwing. DeleteFile, CreateDirectories, ListFiles and CurrentDirectory raise IoError, and
 * GetFullPath can too, through CurrentDirectory. The path helpers split on '/' alone and never
 * touch the disk, except GetFullPath, which reads the working folder for relative input.
 */
#include "platform/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/Errors.h"
#include "platform/PosixFile.h"
#include "platform/Utf16.h"

namespace Vorlane {
namespace {

using PosixFile::Native;
using PosixFile::ThrowIo;

// Anything but a regular file or a folder is Other: a FIFO, a device, or a symbolic link seen
// through lstat.
FileKind KindOf(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return FileKind::Regular;
  if (S_ISDIR(st.st_mode)) return FileKind::Directory;
  return FileKind::Other;
}

}  // namespace

FileKind GetFileKind(std::u16string_view path) {
  struct stat st {};
  // An empty path is Missing without asking the kernel; stat follows links, so a dangling link is
  // Missing too.
  if (path.empty() || ::stat(Native(path).c_str(), &st) != 0) return FileKind::Missing;
  return KindOf(st);
}

FileKind GetFileKindAtName(std::u16string_view path) {
  struct stat st {};
  if (path.empty() || ::lstat(Native(path).c_str(), &st) != 0) return FileKind::Missing;
  return KindOf(st);
}

bool FileExists(std::u16string_view path) { return GetFileKind(path) == FileKind::Regular; }
bool DirectoryExists(std::u16string_view path) { return GetFileKind(path) == FileKind::Directory; }

void DeleteFile(std::u16string_view path) {
  // An already missing file counts as deleted; any other unlink failure is raised.
  if (::unlink(Native(path).c_str()) != 0 && errno != ENOENT) ThrowIo(u"Could not delete", path, errno);
}

void CreateDirectories(std::u16string_view path, unsigned mode) {
  const std::u16string full = GetFullPath(path);
  if (DirectoryExists(full)) return;
  const std::u16string parent = GetDirectoryName(full);
  // Parents are made first, from the root down: for /a/b/c with only /a present, the recursion
  // stops at /a, then makes /a/b and then /a/b/c.
  if (!parent.empty() && parent != full) CreateDirectories(parent, mode);
  // EEXIST is tolerated because the folder may appear between the check and mkdir; the check after
  // it refuses a file or other non-folder at that name.
  if (::mkdir(Native(full).c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST)
    ThrowIo(u"Could not create folder", full, errno);
  if (!DirectoryExists(full)) throw IoError(u"'" + full + u"' is not a folder.");
}

bool SameFile(std::u16string_view a, std::u16string_view b) {
  struct stat sa {}, sb {};
  // Device and inode together identify a file, so two paths reached through links or hard links
  // compare equal.
  if (::stat(Native(a).c_str(), &sa) != 0 || ::stat(Native(b).c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::vector<std::u16string> ListFiles(std::u16string_view directory) {
  const std::string native = Native(directory);
  DIR* dir = ::opendir(native.c_str());
  if (dir == nullptr) ThrowIo(u"Could not list", directory, errno);
  std::vector<std::u16string> names;
  // Only entries that are regular files after following links are kept; folders, devices and
  // dangling links are dropped.
  while (dirent* entry = ::readdir(dir)) {
    std::u16string name = Utf8ToUtf16(entry->d_name);
    if (name == u"." || name == u"..") continue;
    if (FileExists(CombinePath(directory, name))) names.push_back(std::move(name));
  }
  ::closedir(dir);
  return names;
}

std::u16string CurrentDirectory() {
  std::string buffer(4096, '\0');
  // getcwd fails with ERANGE when the buffer is too short, so the size doubles from 4096 until it
  // fits; c_str cuts the result at the terminating NUL.
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) ThrowIo(u"Could not read the working folder", u".", errno);
    buffer.resize(buffer.size() * 2);
  }
  return Utf8ToUtf16(buffer.c_str());
}

std::u16string GetFullPath(std::u16string_view path) {
  std::u16string joined = (!path.empty() && path[0] == u'/') ? std::u16string(path)
                                                             : CombinePath(CurrentDirectory(), path);
  std::vector<std::u16string> parts;
  std::size_t i = 0;
  // The <= also takes the part after the last '/': j becomes the size, and i then passes it.
  while (i <= joined.size()) {
    std::size_t j = joined.find(u'/', i);
    if (j == std::u16string::npos) j = joined.size();
    std::u16string part = joined.substr(i, j - i);
    // ".." drops the previous part but never climbs above the root: /a/../../b folds to /b.
    if (part == u"..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != u".") {
      parts.push_back(std::move(part));
    }
    i = j + 1;
  }
  std::u16string full;
  for (const auto& part : parts) full += u"/" + part;
  if (full.empty()) full = u"/";
  // A trailing separator on the input stays, as the path library keeps it.
  if (joined.size() > 1 && joined.back() == u'/' && full != u"/") full += u'/';
  return full;
}

std::u16string CombinePath(std::u16string_view directory, std::u16string_view name) {
  // An absolute name wins over the folder. A '/' is added only when the folder lacks one: ("/a",
  // "b") and ("/a/", "b") both give /a/b.
  if (!name.empty() && name[0] == u'/') return std::u16string(name);
  if (directory.empty()) return std::u16string(name);
  std::u16string out(directory);
  if (out.back() != u'/') out += u'/';
  out += name;
  return out;
}

std::u16string GetDirectoryName(std::u16string_view path) {
  const std::size_t slash = path.rfind(u'/');
  if (slash == std::u16string_view::npos) return {};
  // /a gives /, but / alone gives an empty name, which is what ends the recursion in
  // CreateDirectories.
  if (slash == 0) return path.size() > 1 ? u"/" : u"";
  return std::u16string(path.substr(0, slash));
}

std::u16string GetFileName(std::u16string_view path) {
  const std::size_t slash = path.rfind(u'/');
  // Everything after the last '/', so a path ending in '/' has an empty file name.
  return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

std::u16string GetExtension(std::u16string_view path) {
  const std::u16string name = GetFileName(path);
  const std::size_t dot = name.rfind(u'.');
  // A name with no dot, or ending in one, has no extension; a leading dot counts, so .profile
  // gives .profile.
  if (dot == std::u16string::npos || dot + 1 == name.size()) return {};
  return name.substr(dot);
}

std::u16string GetFileNameWithoutExtension(std::u16string_view path) {
  const std::u16string name = GetFileName(path);
  const std::size_t dot = name.rfind(u'.');
  // Cuts at the last dot: "a." gives "a", and ".profile" gives an empty name.
  return dot == std::u16string::npos ? name : name.substr(0, dot);
}

}  // namespace Vorlane
