#include "platform/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/Errors.h"
#include "platform/Utf16.h"

namespace Vorlane {
namespace {

std::string Native(std::u16string_view path) { return Utf16ToUtf8(path); }

[[noreturn]] void ThrowIo(std::u16string_view what, std::u16string_view path, int error) {
  std::u16string message(what);
  message += u" '";
  message += path;
  message += u"': ";
  message += Utf8ToUtf16(std::strerror(error));
  throw IoError(message);
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

void WriteAll(int fd, std::span<const std::uint8_t> bytes, std::u16string_view path) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowIo(u"Could not write", path, errno);
    }
    done += static_cast<std::size_t>(n);
  }
}

void SyncAndClose(Fd& fd, std::u16string_view path) {
  if (::fsync(fd.get()) != 0) ThrowIo(u"Could not flush", path, errno);
  if (::close(fd.release()) != 0) ThrowIo(u"Could not close", path, errno);
}

void SyncDirectoryOf(const std::string& nativePath) {
  std::string dir = Native(GetDirectoryName(Utf8ToUtf16(nativePath)));
  if (dir.empty()) dir = ".";
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;  // the rename is done; a folder we cannot open cannot be synced either
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

FileKind GetFileKind(std::u16string_view path) {
  struct stat st {};
  if (path.empty() || ::stat(Native(path).c_str(), &st) != 0) return FileKind::Missing;
  if (S_ISREG(st.st_mode)) return FileKind::Regular;
  if (S_ISDIR(st.st_mode)) return FileKind::Directory;
  return FileKind::Other;
}

bool FileExists(std::u16string_view path) { return GetFileKind(path) == FileKind::Regular; }
bool DirectoryExists(std::u16string_view path) { return GetFileKind(path) == FileKind::Directory; }

SecureBytes ReadRegularFile(std::u16string_view path) {
  const std::string native = Native(path);
  Fd fd(::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ENOENT) throw IoError(u"Could not find file '" + std::u16string(path) + u"'.");
    ThrowIo(u"Could not open", path, errno);
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) ThrowIo(u"Could not examine", path, errno);
  if (!S_ISREG(st.st_mode)) throw IoError(u"'" + std::u16string(path) + u"' is not a regular file.");
  SecureBytes bytes;
  bytes.reserve(static_cast<std::size_t>(st.st_size) + 1);
  std::uint8_t chunk[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      Cleanse(chunk, sizeof chunk);
      ThrowIo(u"Could not read", path, errno);
    }
    if (n == 0) break;
    bytes.append(chunk, static_cast<std::size_t>(n));
  }
  Cleanse(chunk, sizeof chunk);
  return bytes;
}

void WriteFileAtomically(std::u16string_view path, std::span<const std::uint8_t> bytes) {
  const std::string target = Native(path);
  const std::string temp = target + ".tmp";
  const std::u16string tempShown = std::u16string(path) + u".tmp";
  Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600));
  if (fd.get() < 0) ThrowIo(u"Could not create", tempShown, errno);
  try {
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
      throw IoError(u"'" + tempShown + u"' is not a regular file.");
    if (::fchmod(fd.get(), 0600) != 0) ThrowIo(u"Could not protect", tempShown, errno);
    WriteAll(fd.get(), bytes, tempShown);
    SyncAndClose(fd, tempShown);
    if (::rename(temp.c_str(), target.c_str()) != 0) ThrowIo(u"Could not replace", path, errno);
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
    if (errno == EEXIST) throw IoError(u"The file '" + std::u16string(path) + u"' already exists.");
    ThrowIo(u"Could not create", path, errno);
  }
  try {
    WriteAll(fd.get(), bytes, path);
    SyncAndClose(fd, path);
  } catch (...) {
    ::unlink(native.c_str());
    throw;
  }
  SyncDirectoryOf(native);
}

void DeleteFile(std::u16string_view path) {
  if (::unlink(Native(path).c_str()) != 0 && errno != ENOENT) ThrowIo(u"Could not delete", path, errno);
}

void CreateDirectories(std::u16string_view path, unsigned mode) {
  const std::u16string full = GetFullPath(path);
  if (DirectoryExists(full)) return;
  const std::u16string parent = GetDirectoryName(full);
  if (!parent.empty() && parent != full) CreateDirectories(parent, mode);
  if (::mkdir(Native(full).c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST)
    ThrowIo(u"Could not create folder", full, errno);
  if (!DirectoryExists(full)) throw IoError(u"'" + full + u"' is not a folder.");
}

bool SameFile(std::u16string_view a, std::u16string_view b) {
  struct stat sa {}, sb {};
  if (::stat(Native(a).c_str(), &sa) != 0 || ::stat(Native(b).c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::vector<std::u16string> ListFiles(std::u16string_view directory) {
  const std::string native = Native(directory);
  DIR* dir = ::opendir(native.c_str());
  if (dir == nullptr) ThrowIo(u"Could not list", directory, errno);
  std::vector<std::u16string> names;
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
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) ThrowIo(u"Could not read the working folder", u".", errno);
    buffer.resize(buffer.size() * 2);
  }
  return Utf8ToUtf16(buffer.c_str());
}

std::u16string ProgramDirectory() {
  std::string buffer(4096, '\0');
  ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (n <= 0) return CurrentDirectory();
  buffer.resize(static_cast<std::size_t>(n));
  return GetDirectoryName(Utf8ToUtf16(buffer));
}

std::u16string GetFullPath(std::u16string_view path) {
  std::u16string joined = (!path.empty() && path[0] == u'/') ? std::u16string(path)
                                                             : CombinePath(CurrentDirectory(), path);
  std::vector<std::u16string> parts;
  std::size_t i = 0;
  while (i <= joined.size()) {
    std::size_t j = joined.find(u'/', i);
    if (j == std::u16string::npos) j = joined.size();
    std::u16string part = joined.substr(i, j - i);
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
  if (slash == 0) return path.size() > 1 ? u"/" : u"";
  return std::u16string(path.substr(0, slash));
}

std::u16string GetFileName(std::u16string_view path) {
  const std::size_t slash = path.rfind(u'/');
  return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

std::u16string GetExtension(std::u16string_view path) {
  const std::u16string name = GetFileName(path);
  const std::size_t dot = name.rfind(u'.');
  if (dot == std::u16string::npos || dot + 1 == name.size()) return {};
  return name.substr(dot);
}

std::u16string GetFileNameWithoutExtension(std::u16string_view path) {
  const std::u16string name = GetFileName(path);
  const std::size_t dot = name.rfind(u'.');
  return dot == std::u16string::npos ? name : name.substr(0, dot);
}

}  // namespace Vorlane
