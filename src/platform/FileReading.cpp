// Reading files: every read opens without blocking, refuses anything but a
// regular file, and stops at the caller's size limit.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>

#include "platform/FileSystem.h"
#include "platform/PosixFile.h"
#include "platform/Utf16.h"

namespace Vorlane {
namespace PosixFile {

std::string Native(std::u16string_view path) { return Utf16ToUtf8(path); }

// The message is the action, the quoted path, a colon and the strerror text, e.g. Could not read
// 'x': Permission denied.
void ThrowIo(std::u16string_view what, std::u16string_view path, int error) {
  throw IoError(std::u16string(what) + u" '" + std::u16string(path) + u"': " + Utf8ToUtf16(std::strerror(error)));
}

void ThrowNotRegular(std::u16string_view path) {
  throw NotRegularFileError(u"'" + std::u16string(path) + u"' is not a regular file.");
}

Fd OpenRegularForReading(std::u16string_view path, struct stat& st) {
  // O_NONBLOCK keeps open() from waiting on a FIFO that has no writer, so the kind check below
  // refuses it at once.
  Fd fd(::open(Native(path).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ENOENT) throw IoError(u"Could not find file '" + std::u16string(path) + u"'.");
    ThrowIo(u"Could not open", path, errno);
  }
  if (::fstat(fd.get(), &st) != 0) ThrowIo(u"Could not examine", path, errno);
  // The check is made on the opened descriptor, not the name, so the file examined is the one that
  // is read.
  if (!S_ISREG(st.st_mode)) ThrowNotRegular(path);
  const int flags = ::fcntl(fd.get(), F_GETFL);
  // Blocking is restored for the reads that follow; a failure of either fcntl call is reported as
  // an open failure.
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) ThrowIo(u"Could not open", path, errno);
  return fd;
}

}  // namespace PosixFile

namespace {

using PosixFile::Fd;

constexpr std::size_t kChunkSize = 65536;
constexpr std::uint64_t kMebibyte = 1024 * 1024;

std::u16string SizeText(std::uint64_t bytes) {
  // Whole mebibytes are shown as MiB: 1048576 gives "1 MiB", 1048577 gives "1048577 bytes".
  if (bytes % kMebibyte == 0) return ToU16(static_cast<std::int64_t>(bytes / kMebibyte)) + u" MiB";
  return ToU16(static_cast<std::int64_t>(bytes)) + u" bytes";
}

[[noreturn]] void ThrowTooLarge(std::u16string_view path, std::uint64_t maxBytes) {
  throw FileTooLargeError(u"'" + std::u16string(path) + u"' is too large: more than " + SizeText(maxBytes) + u".");
}

// Reads until the end of the file or until `maxBytes` is passed, whichever
// comes first, handing each chunk on. Answers whether the end was reached.
bool ReadChunks(int fd, std::u16string_view path, std::uint64_t maxBytes,
                const std::function<void(std::span<const std::uint8_t>)>& consume) {
  SecureBytes chunk(kChunkSize);
  std::uint64_t total = 0;
  for (;;) {
    // Asking for one byte past the limit detects growth: with maxBytes 100 and 100 read, allowed
    // is 1, and getting it makes total 101. With no limit, maxBytes - total + 1 would wrap to 0
    // and end the read early.
    const std::uint64_t allowed = maxBytes == kNoSizeLimit ? kChunkSize : maxBytes - total + 1;
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kChunkSize, allowed));
    const ssize_t n = ::read(fd, chunk.data(), want);
    if (n < 0) {
      if (errno == EINTR) continue;
      PosixFile::ThrowIo(u"Could not read", path, errno);
    }
    if (n == 0) return true;
    total += static_cast<std::uint64_t>(n);
    // The chunk that crosses the limit is not passed on, so consume never sees more than maxBytes
    // bytes.
    if (maxBytes != kNoSizeLimit && total > maxBytes) return false;
    consume(std::span<const std::uint8_t>(chunk.data(), static_cast<std::size_t>(n)));
  }
}

SecureBytes ReadOpened(int fd, const struct stat& st, std::u16string_view path, std::uint64_t maxBytes) {
  // The fstat size refuses a file that is already too large before any read; the read limit still
  // catches one that grows meanwhile.
  if (static_cast<std::uint64_t>(st.st_size) > maxBytes) ThrowTooLarge(path, maxBytes);
  SecureBytes bytes;
  bytes.reserve(static_cast<std::size_t>(st.st_size) + 1);
  const bool whole = ReadChunks(fd, path, maxBytes, [&](std::span<const std::uint8_t> part) { bytes.append(part); });
  if (!whole) ThrowTooLarge(path, maxBytes);
  return bytes;
}

}  // namespace

SecureBytes ReadRegularFile(std::u16string_view path, std::uint64_t maxBytes) {
  struct stat st {};
  const Fd fd = PosixFile::OpenRegularForReading(path, st);
  return ReadOpened(fd.get(), st, path, maxBytes);
}

bool ReadRegularFileInParts(std::u16string_view path, std::uint64_t maxBytes,
                            const std::function<void(std::span<const std::uint8_t>)>& consume) {
  struct stat st {};
  const Fd fd = PosixFile::OpenRegularForReading(path, st);
  // There is no up-front size check here. False means more than maxBytes arrived, after consume
  // saw only the earlier chunks.
  return ReadChunks(fd.get(), path, maxBytes, consume);
}

SecureBytes ReadRegularFileStart(std::u16string_view path, std::size_t count) {
  struct stat st {};
  const Fd fd = PosixFile::OpenRegularForReading(path, st);
  // The buffer is cut to what was read, so a shorter file gives fewer bytes and an empty one gives
  // none.
  SecureBytes head(count);
  std::size_t got = 0;
  // read may answer fewer bytes than asked, so the loop runs until count or end of file.
  while (got < count) {
    const ssize_t n = ::read(fd.get(), head.data() + got, count - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      PosixFile::ThrowIo(u"Could not read", path, errno);
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  head.resize(got);
  return head;
}

}  // namespace Vorlane
