/*
 * Precomputes an HMAC key's inner and outer digest states once. Each MAC copies them into a
 * per-thread scratch context, finishes the inner hash over the message and then the outer hash
 * over that result. Every OpenSSL failure is thrown as CryptographicError.
 */
#include "crypto/PreparedHmac.h"

#include <openssl/evp.h>

#include <algorithm>
#include <memory>

#include "platform/Errors.h"
#include "platform/SecureBuffer.h"

namespace Vorlane {
namespace {

struct MdContextFree {
  void operator()(EVP_MD_CTX* context) const noexcept { EVP_MD_CTX_free(context); }
};
using MdContext = std::unique_ptr<EVP_MD_CTX, MdContextFree>;

const EVP_MD* Digest(HmacHash hash) {
  // Any value other than Sha256 or Sha512 selects SHA-1.
  return hash == HmacHash::Sha256 ? EVP_sha256() : hash == HmacHash::Sha512 ? EVP_sha512() : EVP_sha1();
}

[[noreturn]] void Fail() { throw CryptographicError(u"HMAC computation failed."); }

MdContext PaddedKeyState(const EVP_MD* md, const SecureBytes& block, std::uint8_t pad) {
  SecureBytes padded(block.size());
  for (std::size_t i = 0; i < block.size(); ++i) padded[i] = static_cast<std::uint8_t>(block[i] ^ pad);
  MdContext state(EVP_MD_CTX_new());
  // Each state has absorbed exactly one whole block of the key XOR the pad.
  if (!state || EVP_DigestInit_ex(state.get(), md, nullptr) != 1 ||
      EVP_DigestUpdate(state.get(), padded.data(), padded.size()) != 1)
    Fail();
  return state;
}

// One scratch state for every MAC: copying into it reuses the context, and
// it is reset (its digest state zeroed and freed) after each use.
EVP_MD_CTX* Scratch() {
  // Because it is thread_local, threads running Mac at the same time never share a scratch
  // context.
  thread_local const MdContext scratch(EVP_MD_CTX_new());
  if (!scratch) Fail();
  return scratch.get();
}

// Continues a copy of `from` with `data` and finishes it into `out`.
unsigned int FinishCopy(const EVP_MD_CTX* from, const std::uint8_t* data, std::size_t size, std::uint8_t* out) {
  EVP_MD_CTX* work = Scratch();
  unsigned int length = 0;
  const bool ok = EVP_MD_CTX_copy_ex(work, from) == 1 && EVP_DigestUpdate(work, data, size) == 1 &&
                  EVP_DigestFinal_ex(work, out, &length) == 1;
  // The reset runs before any throw, so a failed copy or update leaves no digest state in the
  // scratch context.
  EVP_MD_CTX_reset(work);
  if (!ok) Fail();
  return length;
}

}  // namespace

PreparedHmac::PreparedHmac(std::span<const std::uint8_t> key, HmacHash hash) {
  const EVP_MD* md = Digest(hash);
  const auto blockSize = static_cast<std::size_t>(EVP_MD_get_block_size(md));
  // The key fills one block: hashed first when longer, zero-filled when shorter.
  SecureBytes block(blockSize);
  if (key.size() > blockSize) {
    unsigned int length = 0;
    if (EVP_Digest(key.data(), key.size(), block.data(), &length, md, nullptr) != 1) Fail();
  } else {
    std::copy(key.begin(), key.end(), block.begin());
  }
  MdContext inner = PaddedKeyState(md, block, 0x36);
  MdContext outer = PaddedKeyState(md, block, 0x5c);
  // Both states stay in unique_ptrs until both exist, so a failure while building the outer one
  // frees the inner one.
  inner_ = inner.release();
  outer_ = outer.release();
}

PreparedHmac::~PreparedHmac() { Wipe(); }

void PreparedHmac::Wipe() noexcept {
  EVP_MD_CTX_free(inner_);
  EVP_MD_CTX_free(outer_);
  // Nulled so that Wiped() answers true and the destructor after a Wipe frees nothing a second
  // time.
  inner_ = nullptr;
  outer_ = nullptr;
}

std::size_t PreparedHmac::Mac(std::span<const std::uint8_t> message,
                              std::span<std::uint8_t, kMaxHmacBytes> out) const {
  static_assert(kMaxHmacBytes == EVP_MAX_MD_SIZE);
  if (Wiped()) Fail();
  const unsigned int innerLength = FinishCopy(inner_, message.data(), message.size(), out.data());
  // The outer hash reads the inner digest from out and then writes its own digest over it; the
  // update consumes those bytes before the final write.
  return FinishCopy(outer_, out.data(), innerLength, out.data());
}

}  // namespace Vorlane
