/*
 * Wraps AES-256-GCM around OpenSSL's EVP interface. Each call checks its sizes, builds a fresh
 * cipher context and runs at most one update followed by the final step. The context sits in a
 * unique_ptr that frees it on every path, including throws. Encrypt reads the tag out after the
 * final step. Decrypt sets the expected tag before its final step, because that step is where
 * OpenSSL compares the tags.
 */
#include "aegis/AesGcm.h"

#include <openssl/evp.h>

#include <limits>
#include <memory>

#include "platform/Errors.h"

namespace Vorlane::AesGcm {
namespace {

struct ContextDeleter {
  void operator()(EVP_CIPHER_CTX* ctx) const noexcept { EVP_CIPHER_CTX_free(ctx); }
};
using Context = std::unique_ptr<EVP_CIPHER_CTX, ContextDeleter>;

// Every provider failure becomes one CryptographicError, so callers catch a single type.
[[noreturn]] void ProviderFailure() { throw CryptographicError(u"The AES-GCM operation failed."); }

void CheckSizes(std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce, std::size_t textSize) {
  if (key.size() != kKeySize) throw ArgumentError(u"The key must be 32 bytes.", u"key");
  if (nonce.size() != kNonceSize) throw ArgumentError(u"The nonce must be 12 bytes.", u"nonce");
  // The EVP update calls take an int length, so anything longer than INT_MAX is refused before the
  // cast.
  if (textSize > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    throw ArgumentError(u"The data is too long.", u"data");
}

Context NewContext(const EVP_CIPHER* cipher, bool encrypt, std::span<const std::uint8_t> key,
                   std::span<const std::uint8_t> nonce) {
  Context ctx(EVP_CIPHER_CTX_new());
  // A null context means OpenSSL could not allocate one.
  if (!ctx) ProviderFailure();
  const int init = encrypt ? EVP_EncryptInit_ex(ctx.get(), cipher, nullptr, key.data(), nonce.data())
                           : EVP_DecryptInit_ex(ctx.get(), cipher, nullptr, key.data(), nonce.data());
  if (init != 1) ProviderFailure();
  return ctx;
}

}  // namespace

Sealed Encrypt(std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce,
               std::span<const std::uint8_t> plaintext) {
  CheckSizes(key, nonce, plaintext.size());
  Context ctx = NewContext(EVP_aes_256_gcm(), true, key, nonce);
  // GCM is a stream mode, so the ciphertext is exactly as long as the plaintext and the tag has a
  // fixed size.
  Sealed sealed{SecureBytes(plaintext.size()), SecureBytes(kTagSize)};
  int written = 0;
  // The update is skipped for empty input. The final step still produces a valid tag over no data.
  if (!plaintext.empty() && EVP_EncryptUpdate(ctx.get(), sealed.ciphertext.data(), &written, plaintext.data(),
                                              static_cast<int>(plaintext.size())) != 1)
    ProviderFailure();
  int tail = 0;
  // In GCM the final step writes no further bytes, so tail stays 0 and the offset never runs past
  // the buffer.
  if (EVP_EncryptFinal_ex(ctx.get(), sealed.ciphertext.data() + written, &tail) != 1) ProviderFailure();
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize), sealed.tag.data()) != 1)
    ProviderFailure();
  return sealed;
}

SecureBytes Decrypt(std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce,
                    std::span<const std::uint8_t> ciphertext, std::span<const std::uint8_t> tag) {
  CheckSizes(key, nonce, ciphertext.size());
  if (tag.size() != kTagSize) throw ArgumentError(u"The tag must be 16 bytes.", u"tag");
  Context ctx = NewContext(EVP_aes_256_gcm(), false, key, nonce);
  SecureBytes plaintext(ciphertext.size());
  int written = 0;
  if (!ciphertext.empty() && EVP_DecryptUpdate(ctx.get(), plaintext.data(), &written, ciphertext.data(),
                                               static_cast<int>(ciphertext.size())) != 1)
    ProviderFailure();
  // The control call takes a writable pointer, so the tag is copied out of the const span into a
  // local array first.
  std::array<std::uint8_t, kTagSize> expected{};
  std::copy(tag.begin(), tag.end(), expected.begin());
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), expected.data()) != 1)
    ProviderFailure();
  int tail = 0;
  // A failing final step means the tag did not match. The partial plaintext is wiped before the
  // throw, so none of it escapes.
  if (EVP_DecryptFinal_ex(ctx.get(), plaintext.data() + written, &tail) != 1) {
    plaintext.Wipe();
    throw CryptographicError(u"The computed authentication tag did not match the input authentication tag.");
  }
  return plaintext;
}

}  // namespace Vorlane::AesGcm
