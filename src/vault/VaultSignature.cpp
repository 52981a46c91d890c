#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/Errors.h"
#include "platform/Utf16.h"
#include "vault/EncryptionEngine.h"
#include "vault/VaultFile.h"

namespace Program {
namespace {

[[noreturn]] void ThrowIo(std::u16string_view what, std::u16string_view path, int error) {
  if (error == ENOENT) throw Vorlane::IoError(u"Could not find file '" + std::u16string(path) + u"'.");
  throw Vorlane::IoError(std::u16string(what) + u" '" + std::u16string(path) + u"': " +
                         Vorlane::Utf8ToUtf16(std::strerror(error)));
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const noexcept { return fd_; }

 private:
  int fd_;
};

}  // namespace

bool HasVorlaneSignature(std::u16string_view path) {
  // Non-blocking, so a FIFO or device dropped into a vault folder cannot
  // hang a listing; anything but a regular file is simply not a vault.
  const std::string native = Vorlane::Utf16ToUtf8(path);
  FileDescriptor fd(::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) ThrowIo(u"Could not open", path, errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) ThrowIo(u"Could not examine", path, errno);
  if (!S_ISREG(st.st_mode) || st.st_size < 5) return false;

  std::uint8_t head[5];
  std::size_t got = 0;
  while (got < sizeof head) {
    const ssize_t n = ::read(fd.get(), head + got, sizeof head - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowIo(u"Could not read", path, errno);
    }
    if (n == 0) return false;
    got += static_cast<std::size_t>(n);
  }
  const bool magic = std::equal(std::begin(EncryptionEngine::kMagic), std::end(EncryptionEngine::kMagic), head);
  return magic && (head[4] == EncryptionEngine::kLegacyVersion || head[4] == EncryptionEngine::kCurrentVersion);
}

bool HasVorlaneSignatureSafe(std::u16string_view path) noexcept {
  try {
    return HasVorlaneSignature(path);
  } catch (...) {
    return false;
  }
}

}  // namespace Program
