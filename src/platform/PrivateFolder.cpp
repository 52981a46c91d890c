#include "platform/PrivateFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/FileSystem.h"
#include "platform/PosixFile.h"
#include "platform/Utf16.h"

namespace Vorlane {
namespace {

using PosixFile::Native;
using PosixFile::ThrowIo;

constexpr mode_t kOthersMayWrite = S_IWGRP | S_IWOTH;

std::u16string Quoted(std::u16string_view path) { return u"'" + std::u16string(path) + u"'"; }

std::u16string AnotherUser(const struct stat& st) {
  return u"belongs to another user (uid " + ToU16(static_cast<std::int64_t>(st.st_uid)) + u")";
}

std::u16string ModeText(const struct stat& st) {
  std::u16string digits;
  for (int shift = 9; shift >= 0; shift -= 3) digits += static_cast<char16_t>(u'0' + ((st.st_mode >> shift) & 7));
  return u"(mode " + digits + u")";
}

struct stat Examine(const std::string& native, std::u16string_view shown) {
  struct stat st {};
  if (::stat(native.c_str(), &st) != 0) ThrowIo(u"Could not examine", shown, errno);
  return st;
}

// The folder itself: this user's, and nobody else may write to it.
void CheckOwnFolder(const std::string& native, std::u16string_view folder) {
  const struct stat st = Examine(native, folder);
  if (!S_ISDIR(st.st_mode)) throw IoError(Quoted(folder) + u" is not a folder.");
  if (st.st_uid != ::geteuid()) throw NotPrivateError(u"The folder " + Quoted(folder) + u" " + AnotherUser(st) + u".");
  if ((st.st_mode & kOthersMayWrite) != 0)
    throw NotPrivateError(u"Others may write to the folder " + Quoted(folder) + u" " + ModeText(st) + u".");
}

// A folder above it: whoever may rename entries there could swap the
// folder below for one of his own between a check and a use. A user's
// primary group counts as the user: where each user has a group of his own
// (umask 002), his folders are group-writable for no one else.
void CheckHoldingFolder(const std::string& native, std::u16string_view folder) {
  const std::u16string shown = Utf8ToUtf16(native);
  const struct stat st = Examine(native, shown);
  if (st.st_uid != ::geteuid() && st.st_uid != 0)
    throw NotPrivateError(u"The folder " + Quoted(shown) + u", which holds " + Quoted(folder) + u", " +
                          AnotherUser(st) + u".");
  const mode_t othersMayWrite = st.st_gid == ::getegid() ? S_IWOTH : kOthersMayWrite;
  if ((st.st_mode & othersMayWrite) != 0 && (st.st_mode & S_ISVTX) == 0)
    throw NotPrivateError(u"Others may write to the folder " + Quoted(shown) + u", which holds " + Quoted(folder) +
                          u" " + ModeText(st) + u".");
}

// Checks the folder at `path` (the folder itself when `own`, else one
// holding it) and every folder above it, as the system finds them after links.
void CheckChain(std::u16string_view path, std::u16string_view folder, bool own) {
  const std::unique_ptr<char, decltype(&std::free)> real(::realpath(Native(path).c_str(), nullptr), &std::free);
  if (!real) ThrowIo(u"Could not examine", path, errno);
  std::string current(real.get());
  if (own) CheckOwnFolder(current, folder);
  else CheckHoldingFolder(current, folder);
  while (current != "/") {
    const std::size_t slash = current.rfind('/');
    current = slash == 0 ? std::string("/") : current.substr(0, slash);
    CheckHoldingFolder(current, folder);
  }
}

}  // namespace

void EnsurePrivateFolder(std::u16string_view path) {
  std::u16string full = GetFullPath(path);
  if (full.size() > 1 && full.back() == u'/') full.pop_back();
  // Nothing is made inside a folder another user could change.
  std::u16string existing = full;
  while (GetFileKind(existing) == FileKind::Missing) {
    const std::u16string parent = GetDirectoryName(existing);
    if (parent.empty() || parent == existing) break;
    existing = parent;
  }
  if (existing != full && GetFileKind(existing) == FileKind::Directory) CheckChain(existing, full, false);
  CreateDirectories(full, 0700);
  CheckChain(full, full, true);
}

void RefuseLinkOrForeignFile(std::u16string_view path) {
  struct stat st {};
  if (::lstat(Native(path).c_str(), &st) != 0) {
    if (errno == ENOENT) return;
    ThrowIo(u"Could not examine", path, errno);
  }
  if (S_ISLNK(st.st_mode)) throw NotPrivateError(Quoted(path) + u" is a symbolic link.");
  if (st.st_uid != ::geteuid()) throw NotPrivateError(Quoted(path) + u" " + AnotherUser(st) + u".");
}

}  // namespace Vorlane
