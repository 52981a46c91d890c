#pragma once
// The pieces the file layer's parts share: an owned descriptor, the native
// form of a path, and the layer's error messages. Not for use outside
// src/platform.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/FileSystem.h"

namespace Vorlane::PosixFile {

class Fd {
 public:
  explicit Fd(int fd) noexcept : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = other.release();
    }
    return *this;
  }
  int get() const noexcept { return fd_; }
  int release() noexcept {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

std::string Native(std::u16string_view path);

// A number as 16 lower-case hex digits, as saves name their files.
inline std::u16string SixteenHexDigits(std::uint64_t number) {
  static constexpr char16_t kDigits[] = u"0123456789abcdef";
  std::u16string digits;
  for (int shift = 60; shift >= 0; shift -= 4) digits += kDigits[(number >> shift) & 0xF];
  return digits;
}

// "<what> '<path>': <system message>".
[[noreturn]] void ThrowIo(std::u16string_view what, std::u16string_view path, int error);
[[noreturn]] void ThrowNotRegular(std::u16string_view path);

// Opens a regular file for reading without blocking on a FIFO or device,
// refuses anything else, and clears O_NONBLOCK again for the reads. A
// missing file is "Could not find file '<path>'.".
Fd OpenRegularForReading(std::u16string_view path, struct stat& st);

// Writes all of `bytes` to `fd`, going on after interruptions.
void WriteAll(int fd, std::span<const std::uint8_t> bytes, std::u16string_view path);

// Moves `temp` to `target` unless something is there (FileExistsError; a
// folder there is the rename's own failure).
void RenameWithoutReplacing(const std::string& temp, std::u16string_view target);

// Moves `temp` to `target` by a hard link and an unlink, refusing an
// existing target: for file systems without RENAME_NOREPLACE.
void LinkThenUnlink(const std::string& temp, std::u16string_view target);

}  // namespace Vorlane::PosixFile
