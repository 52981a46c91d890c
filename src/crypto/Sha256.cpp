/*
 * Wraps an OpenSSL SHA-256 digest context: Update feeds parts in order and Finish writes the
 * 32-byte digest. The one-shot and file helpers each build a stream, feed it, and finish it once.
 */
#include "crypto/Sha256.h"

#include <openssl/evp.h>

#include "platform/Errors.h"
#include "platform/FileSystem.h"

namespace Vorlane {

Sha256Stream::Sha256Stream() : context_(EVP_MD_CTX_new()) {
  if (context_ == nullptr || EVP_DigestInit_ex(context_, EVP_sha256(), nullptr) != 1) {
    // A destructor does not run when its constructor throws, so the context is freed here.
    EVP_MD_CTX_free(context_);
    throw CryptographicError(u"SHA-256 is not available.");
  }
}

// OpenSSL zeroes a digest state as it frees it.
Sha256Stream::~Sha256Stream() { EVP_MD_CTX_free(context_); }

void Sha256Stream::Update(std::span<const std::uint8_t> part) {
  if (EVP_DigestUpdate(context_, part.data(), part.size()) != 1) throw CryptographicError(u"SHA-256 failed.");
}

SecureBytes Sha256Stream::Finish() {
  SecureBytes digest(kSha256Bytes);
  unsigned int length = 0;
  // A digest length other than 32 is also treated as a failure.
  if (EVP_DigestFinal_ex(context_, digest.data(), &length) != 1 || length != kSha256Bytes)
    throw CryptographicError(u"SHA-256 failed.");
  return digest;
}

SecureBytes Sha256(std::span<const std::uint8_t> bytes) {
  Sha256Stream stream;
  stream.Update(bytes);
  return stream.Finish();
}

SecureBytes Sha256OfRegularFile(std::u16string_view path) {
  Sha256Stream stream;
  ReadRegularFileInParts(path, kNoSizeLimit, [&](std::span<const std::uint8_t> part) { stream.Update(part); });
  return stream.Finish();
}

}  // namespace Vorlane
