/*
 * Computes codes as RFC 6238 does over an HMAC keyed once. The constructor refuses an empty secret
 * and picks the hash. Code encodes the counter, computes the MAC, truncates it to digits, and
 * keeps the last code by counter and digit count. Wipe, also run by the destructor, zeroes that
 * kept code and the HMAC states; message and MAC buffers are cleansed as soon as they have been
 * used.
 */
#include "totp/TotpPreparedKey.h"

#include <array>
#include <memory>

#include "platform/Errors.h"
#include "platform/SecureBuffer.h"
#include "totp/Totp.h"

namespace Totp {
namespace {

Vorlane::HmacHash HashOf(Program::TotpAlgorithm algorithm) {
  // Any value other than Sha256 or Sha512 selects SHA-1.
  return algorithm == Program::TotpAlgorithm::Sha256   ? Vorlane::HmacHash::Sha256
         : algorithm == Program::TotpAlgorithm::Sha512 ? Vorlane::HmacHash::Sha512
                                              : Vorlane::HmacHash::Sha1;
}

// A secret is checked before it is keyed, so an empty one is refused with
// Generate's argument error rather than keyed.
std::span<const std::uint8_t> NonEmpty(std::span<const std::uint8_t> secret) {
  if (secret.empty()) throw Vorlane::ArgumentError(u"TOTP secret cannot be empty.", u"secret");
  return secret;
}

}  // namespace

PreparedKey::PreparedKey(std::span<const std::uint8_t> secret, Program::TotpAlgorithm algorithm)
    : hmac_(NonEmpty(secret), HashOf(algorithm)) {}

PreparedKey::~PreparedKey() { Wipe(); }

void PreparedKey::Wipe() noexcept {
  Vorlane::Cleanse(lastCode_.data(), lastCode_.size() * sizeof(char16_t));
  // Zero never equals a valid digit count (6..10), so after a wipe the cache check in Code always
  // misses.
  lastDigits_ = 0;
  hmac_.Wipe();
}

std::u16string PreparedKey::Code(std::int64_t unixSeconds, std::int32_t digits, std::int32_t periodSeconds) const {
  if (digits < 6 || digits > 10) throw Vorlane::ArgumentOutOfRangeError(u"digits");
  if (periodSeconds < 1) throw Vorlane::ArgumentOutOfRangeError(u"periodSeconds");

  // With a 30-second period, second 59 gives counter 1 and second 60 gives 2; -1 gives 0, not -1.
  const std::int64_t counter = unixSeconds / periodSeconds;  // truncates toward zero
  // The code depends only on the key, counter and digits, so a hit is correct even when the period
  // differs. The initial lastDigits_ of 0 makes the first call miss.
  if (digits == lastDigits_ && counter == lastCounter_) return lastCode_;
  std::array<std::uint8_t, 8> message{};
  // Big-endian: byte 7 takes the lowest eight bits of the counter. A negative counter is encoded
  // in its two's-complement form.
  for (int i = 7; i >= 0; --i)
    message[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(counter) >> (8 * (7 - i)));

  std::array<std::uint8_t, Vorlane::kMaxHmacBytes> mac{};
  const std::size_t macLength = hmac_.Mac(message, mac);
  Vorlane::Cleanse(message.data(), message.size());
  // SHA-1's 20 bytes are the shortest MAC, so anything shorter is a failure. It also bounds the
  // reads below: offset at most 15 plus 3 is byte 18.
  if (macLength < 20) {
    Vorlane::Cleanse(mac.data(), mac.size());
    throw Vorlane::CryptographicError(u"HMAC computation failed.");
  }

  // The low four bits of the last MAC byte pick where the four bytes are read.
  const std::size_t offset = mac[macLength - 1] & 0x0Fu;
  // Masking the top bit leaves a 31-bit value.
  std::uint64_t value = (static_cast<std::uint64_t>(mac[offset] & 0x7Fu) << 24) |
                        (static_cast<std::uint64_t>(mac[offset + 1]) << 16) |
                        (static_cast<std::uint64_t>(mac[offset + 2]) << 8) | mac[offset + 3];
  Vorlane::Cleanse(mac.data(), mac.size());

  // For example, 1234567890 with 6 digits keeps 567890.
  value %= static_cast<std::uint64_t>(Pow10(digits));
  std::u16string code(static_cast<std::size_t>(digits), u'0');
  // Digits are filled from the right and the loop stops when value reaches 0, so the leading '0's
  // stay: 42 with 6 digits gives "000042".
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
