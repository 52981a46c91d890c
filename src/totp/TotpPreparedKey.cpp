#include "totp/TotpPreparedKey.h"

#include <array>
#include <memory>

#include "platform/Errors.h"
#include "platform/SecureBuffer.h"
#include "totp/Totp.h"

namespace Totp {
namespace {

struct MdContextFree {
  void operator()(EVP_MD_CTX* context) const noexcept { EVP_MD_CTX_free(context); }
};
using MdContext = std::unique_ptr<EVP_MD_CTX, MdContextFree>;

const EVP_MD* Digest(TotpAlgorithm algorithm) {
  return algorithm == TotpAlgorithm::Sha256   ? EVP_sha256()
         : algorithm == TotpAlgorithm::Sha512 ? EVP_sha512()
                                              : EVP_sha1();
}

[[noreturn]] void Fail() { throw Vorlane::CryptographicError(u"HMAC computation failed."); }

MdContext PaddedKeyState(const EVP_MD* md, const Vorlane::SecureBytes& block, std::uint8_t pad) {
  Vorlane::SecureBytes padded(block.size());
  for (std::size_t i = 0; i < block.size(); ++i) padded[i] = static_cast<std::uint8_t>(block[i] ^ pad);
  MdContext state(EVP_MD_CTX_new());
  if (!state || EVP_DigestInit_ex(state.get(), md, nullptr) != 1 ||
      EVP_DigestUpdate(state.get(), padded.data(), padded.size()) != 1)
    Fail();
  return state;
}

// One scratch state for every code: copying into it reuses the context, and
// it is reset (its digest state zeroed and freed) after each code.
EVP_MD_CTX* Scratch() {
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
  EVP_MD_CTX_reset(work);
  if (!ok) Fail();
  return length;
}

}  // namespace

PreparedKey::PreparedKey(std::span<const std::uint8_t> secret, TotpAlgorithm algorithm) {
  if (secret.empty()) throw Vorlane::ArgumentError(u"TOTP secret cannot be empty.", u"secret");
  const EVP_MD* md = Digest(algorithm);
  const auto blockSize = static_cast<std::size_t>(EVP_MD_get_block_size(md));
  // The key fills one block: hashed first when longer, zero-filled when shorter.
  Vorlane::SecureBytes block(blockSize);
  if (secret.size() > blockSize) {
    unsigned int length = 0;
    if (EVP_Digest(secret.data(), secret.size(), block.data(), &length, md, nullptr) != 1) Fail();
  } else {
    std::copy(secret.begin(), secret.end(), block.begin());
  }
  MdContext inner = PaddedKeyState(md, block, 0x36);
  MdContext outer = PaddedKeyState(md, block, 0x5c);
  inner_ = inner.release();
  outer_ = outer.release();
}

PreparedKey::~PreparedKey() { Wipe(); }

void PreparedKey::Wipe() noexcept {
  Vorlane::Cleanse(lastCode_.data(), lastCode_.size() * sizeof(char16_t));
  lastDigits_ = 0;
  EVP_MD_CTX_free(inner_);
  EVP_MD_CTX_free(outer_);
  inner_ = nullptr;
  outer_ = nullptr;
}

std::u16string PreparedKey::Code(std::int64_t unixSeconds, std::int32_t digits, std::int32_t periodSeconds) const {
  if (digits < 6 || digits > 10) throw Vorlane::ArgumentOutOfRangeError(u"digits");
  if (periodSeconds < 1) throw Vorlane::ArgumentOutOfRangeError(u"periodSeconds");
  if (Wiped()) Fail();

  const std::int64_t counter = unixSeconds / periodSeconds;  // truncates toward zero
  if (digits == lastDigits_ && counter == lastCounter_) return lastCode_;
  std::array<std::uint8_t, 8> message{};
  for (int i = 7; i >= 0; --i)
    message[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(counter) >> (8 * (7 - i)));

  std::array<std::uint8_t, EVP_MAX_MD_SIZE> mac{};
  const unsigned int innerLength = FinishCopy(inner_, message.data(), message.size(), mac.data());
  const unsigned int macLength = FinishCopy(outer_, mac.data(), innerLength, mac.data());
  Vorlane::Cleanse(message.data(), message.size());
  if (macLength < 20) {
    Vorlane::Cleanse(mac.data(), mac.size());
    Fail();
  }

  const std::size_t offset = mac[macLength - 1] & 0x0Fu;
  std::uint64_t value = (static_cast<std::uint64_t>(mac[offset] & 0x7Fu) << 24) |
                        (static_cast<std::uint64_t>(mac[offset + 1]) << 16) |
                        (static_cast<std::uint64_t>(mac[offset + 2]) << 8) | mac[offset + 3];
  Vorlane::Cleanse(mac.data(), mac.size());

  value %= static_cast<std::uint64_t>(Pow10(digits));
  std::u16string code(static_cast<std::size_t>(digits), u'0');
  for (std::size_t i = code.size(); i > 0 && value != 0; --i) {
    code[i - 1] = static_cast<char16_t>(u'0' + value % 10);
    value /= 10;
  }
  // Sized once and overwritten in place, so no copy of an old code is left
  // behind in freed memory.
  lastCode_.reserve(10);
  lastCode_ = code;
  lastCounter_ = counter;
  lastDigits_ = digits;
  return code;
}

}  // namespace Totp
