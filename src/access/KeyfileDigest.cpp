#include "access/KeyfileDigest.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "platform/TypedPath.h"
#include "platform/Utf16.h"

namespace Program {
namespace {

constexpr std::size_t kDigestSize = 32;

[[noreturn]] void ThrowIo(std::u16string_view what, std::u16string_view path, int error) {
  throw Vorlane::IoError(std::u16string(what) + u" '" + std::u16string(path) + u"': " +
                         Vorlane::Utf8ToUtf16(std::strerror(error)));
}

struct FdCloser {
  int fd;
  ~FdCloser() { ::close(fd); }
};

struct DigestContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

bool NamesSameFile(std::u16string_view absolutePath, const std::u16string& target) {
  return absolutePath == target || Vorlane::SameFile(absolutePath, target);
}

}  // namespace

VaultFileClash FindVaultFileClash(std::u16string_view absolutePath, std::u16string_view vaultPath,
                                  bool includeTempFile) {
  if (Vorlane::IsBlank(vaultPath)) return VaultFileClash::None;
  const std::u16string vault = Vorlane::MakeAbsolutePath(vaultPath);
  if (NamesSameFile(absolutePath, vault)) return VaultFileClash::VaultFile;
  if (includeTempFile && NamesSameFile(absolutePath, vault + u".tmp")) return VaultFileClash::VaultTempFile;
  return VaultFileClash::None;
}

Vorlane::SecureBytes ComputeKeyfileDigest(std::u16string_view path) {
  const std::string native = Vorlane::Utf16ToUtf8(path);
  // Non-blocking, so that a FIFO at the path is refused instead of waiting for a writer.
  const int fd = ::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) throw Vorlane::IoError(u"Could not find file '" + std::u16string(path) + u"'.");
    ThrowIo(u"Could not open", path, errno);
  }
  FdCloser closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) ThrowIo(u"Could not examine", path, errno);
  if (!S_ISREG(st.st_mode)) throw Vorlane::IoError(u"'" + std::u16string(path) + u"' is not a regular file.");

  std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
    throw Vorlane::CryptographicError(u"SHA-256 is not available.");
  Vorlane::SecureBytes chunk(65536);
  for (;;) {
    const ssize_t n = ::read(fd, chunk.data(), chunk.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowIo(u"Could not read", path, errno);
    }
    if (n == 0) break;
    if (EVP_DigestUpdate(context.get(), chunk.data(), static_cast<std::size_t>(n)) != 1)
      throw Vorlane::CryptographicError(u"SHA-256 failed.");
  }
  Vorlane::SecureBytes digest(kDigestSize);
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1 || length != kDigestSize)
    throw Vorlane::CryptographicError(u"SHA-256 failed.");
  return digest;
}

KeyfileDigestResult TakeKeyfileDigest(std::u16string_view typedText, std::u16string_view vaultPath,
                                      bool refuseVaultTempFile) {
  KeyfileDigestResult result;
  const std::u16string unquoted = Vorlane::TrimTypedPath(typedText);
  if (Vorlane::IsBlank(unquoted)) {
    result.outcome = KeyfileOutcome::Blank;
    return result;
  }
  try {
    const std::u16string path = Vorlane::MakeAbsolutePath(unquoted);
    switch (FindVaultFileClash(path, vaultPath, refuseVaultTempFile)) {
      case VaultFileClash::VaultFile:
        result.outcome = KeyfileOutcome::VaultFile;
        return result;
      case VaultFileClash::VaultTempFile:
        result.outcome = KeyfileOutcome::VaultTempFile;
        return result;
      case VaultFileClash::None:
        break;
    }
    result.digest = ComputeKeyfileDigest(path);
    result.outcome = KeyfileOutcome::Digest;
  } catch (const std::exception& error) {
    result.outcome = KeyfileOutcome::Unreadable;
    result.errorMessage = Vorlane::ErrorMessage(error);
  }
  return result;
}

}  // namespace Program
