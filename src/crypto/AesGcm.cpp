/*
 * Encrypts and decrypts whole buffers with AES-256-GCM through libcrypto's EVP interface, with or
 * without associated data. Each public entry first checks the key, nonce and tag sizes. Start then
 * builds a context, owned by a unique_ptr whose deleter frees it, and feeds it the associated
 * data. Process runs the body through in slices, and finalisation either produces the tag or
 * checks it. The overloads without associated data allocate SecureBytes and forward to the full
 * versions.
 */
#include "crypto/AesGcm.h"

#include <openssl/evp.h>

#include <algorithm>
#include <climits>
#include <memory>

#include "platform/Errors.h"
#include "platform/SecureBuffer.h"

namespace Vorlane::AesGcm {
namespace {

// Deleter for Context, so the cipher context is freed on every way out, including the throws from
// Fail.
struct ContextFree {
  void operator()(EVP_CIPHER_CTX* context) const noexcept { EVP_CIPHER_CTX_free(context); }
};
using Context = std::unique_ptr<EVP_CIPHER_CTX, ContextFree>;

// Every libcrypto failure maps to this one message; no libcrypto reason is passed on.
[[noreturn]] void Fail() { throw CryptographicError(u"The AES-GCM operation failed."); }

// Every entry checks all three sizes before libcrypto sees a pointer: it
// reads and writes by the sizes it assumes, not by those of the spans.
void CheckSizes(std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce, std::size_t tagSize) {
  if (key.size() != kKeySize) throw ArgumentError(u"The key must be 32 bytes.", u"key");
  if (nonce.size() != kNonceSize) throw ArgumentError(u"The nonce must be 12 bytes.", u"nonce");
  if (tagSize != kTagSize) throw ArgumentError(u"The tag must be 16 bytes.", u"tag");
}

// The steps run in a fixed order: the cipher is chosen without a key, the IV length is set to 12,
// and only then are the key and nonce supplied.
Context Start(bool encrypt, std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce,
              std::span<const std::uint8_t> associatedData) {
  Context context(EVP_CIPHER_CTX_new());
  if (!context) Fail();
  const int enc = encrypt ? 1 : 0;
  if (EVP_CipherInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr, enc) != 1 ||
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonce.size()), nullptr) != 1 ||
      EVP_CipherInit_ex(context.get(), nullptr, nullptr, key.data(), nonce.data(), enc) != 1)
    Fail();
  // An update with a null output only feeds associated data, and `ignored` receives its length.
  // Empty associated data skips the call.
  int ignored = 0;
  if (!associatedData.empty() &&
      EVP_CipherUpdate(context.get(), nullptr, &ignored, associatedData.data(),
                       static_cast<int>(associatedData.size())) != 1)
    Fail();
  return context;
}

// libcrypto takes int lengths; very large inputs go through in slices.
void Process(EVP_CIPHER_CTX* context, std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
  // 2^30 fits in an int, so a 3 GiB input goes through as three 1 GiB calls. An empty input never
  // enters the loop. GCM writes exactly as many bytes as it reads, so any other count is treated
  // as failure.
  constexpr std::size_t kSlice = std::size_t{1} << 30;
  std::size_t done = 0;
  while (done < in.size()) {
    const std::size_t n = std::min(kSlice, in.size() - done);
    int written = 0;
    if (EVP_CipherUpdate(context, out.data() + done, &written, in.data() + done, static_cast<int>(n)) != 1 ||
        static_cast<std::size_t>(written) != n)
      Fail();
    done += n;
  }
}

}  // namespace

// The sizes are checked before Start, so no context is created for bad arguments.
void Encrypt(std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce,
             std::span<const std::uint8_t> associatedData, std::span<const std::uint8_t> plaintext,
             std::span<std::uint8_t> ciphertext, std::span<std::uint8_t> tag) {
  CheckSizes(key, nonce, tag.size());
  if (ciphertext.size() != plaintext.size())
    throw ArgumentError(u"The ciphertext must be as long as the plaintext.", u"ciphertext");
  Context context = Start(true, key, nonce, associatedData);
  Process(context.get(), plaintext, ciphertext);
  // GCM's final step writes no bytes, which is why a nonzero `written` counts as failure.
  std::uint8_t tail[16];
  int written = 0;
  if (EVP_CipherFinal_ex(context.get(), tail, &written) != 1 || written != 0) Fail();
  // The tag exists only after the final call, so this read must come last.
  if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize), tag.data()) != 1)
    Fail();
}

void Decrypt(std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce,
             std::span<const std::uint8_t> associatedData, std::span<const std::uint8_t> ciphertext,
             std::span<const std::uint8_t> tag, std::span<std::uint8_t> plaintext) {
  CheckSizes(key, nonce, tag.size());
  if (plaintext.size() != ciphertext.size())
    throw ArgumentError(u"The plaintext must be as long as the ciphertext.", u"plaintext");
  // The try covers every step that writes plaintext: on a tag mismatch or any libcrypto failure,
  // the partly written output is zeroed before the rethrow.
  try {
    Context context = Start(false, key, nonce, associatedData);
    Process(context.get(), ciphertext, plaintext);
    // libcrypto only reads the expected tag, but its interface takes a mutable pointer.
    std::uint8_t expected[kTagSize];
    std::copy_n(tag.begin(), kTagSize, expected);
    // The expected tag must be set before the final call, which performs the comparison. The copy
    // is cleansed whether or not setting it succeeded.
    const int set = EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), expected);
    Cleanse(expected, sizeof expected);
    if (set != 1) Fail();
    std::uint8_t tail[16];
    int written = 0;
    // Any non-1 result from the final call raises the mismatch error.
    if (EVP_CipherFinal_ex(context.get(), tail, &written) != 1)
      throw CryptographicError(u"The computed authentication tag did not match the input authentication tag.");
  } catch (...) {
    Cleanse(plaintext.data(), plaintext.size());
    throw;
  }
}

// Passing kTagSize here means only the key and nonce can be refused, before any allocation.
Sealed Encrypt(std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce,
               std::span<const std::uint8_t> plaintext) {
  CheckSizes(key, nonce, kTagSize);
  Sealed sealed{SecureBytes(plaintext.size()), SecureBytes(kTagSize)};
  Encrypt(key, nonce, {}, plaintext, sealed.ciphertext.span(), sealed.tag.span());
  return sealed;
}

// If the inner Decrypt throws, it has already zeroed this buffer, and the buffer is then
// destroyed.
SecureBytes Decrypt(std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce,
                    std::span<const std::uint8_t> ciphertext, std::span<const std::uint8_t> tag) {
  CheckSizes(key, nonce, tag.size());
  SecureBytes plaintext(ciphertext.size());
  Decrypt(key, nonce, {}, ciphertext, tag, plaintext.span());
  return plaintext;
}

}  // namespace Vorlane::AesGcm
