#include "totp/Totp.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>

#include "platform/Errors.h"
#include "platform/SecureBuffer.h"

namespace Totp {

std::int64_t Pow10(std::int32_t n) {
  std::int64_t result = 1;
  for (std::int32_t i = 0; i < n; ++i) result *= 10;
  return result;
}

std::int64_t UnixSeconds(std::chrono::system_clock::time_point instant) {
  return std::chrono::floor<std::chrono::seconds>(instant.time_since_epoch()).count();
}

std::u16string Generate(std::span<const std::uint8_t> secret, std::chrono::system_clock::time_point instant,
                        std::int32_t digits, std::int32_t periodSeconds, TotpAlgorithm algorithm) {
  return Generate(secret, UnixSeconds(instant), digits, periodSeconds, algorithm);
}

std::u16string Generate(std::span<const std::uint8_t> secret, std::int64_t unixSeconds, std::int32_t digits,
                        std::int32_t periodSeconds, TotpAlgorithm algorithm) {
  if (secret.empty()) throw Vorlane::ArgumentError(u"TOTP secret cannot be empty.", u"secret");
  if (digits < 6 || digits > 10) throw Vorlane::ArgumentOutOfRangeError(u"digits");
  if (periodSeconds < 1) throw Vorlane::ArgumentOutOfRangeError(u"periodSeconds");

  const std::int64_t counter = unixSeconds / periodSeconds;  // truncates toward zero
  std::array<std::uint8_t, 8> message{};
  for (int i = 7; i >= 0; --i) message[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(
                                   static_cast<std::uint64_t>(counter) >> (8 * (7 - i)));

  const EVP_MD* md = algorithm == TotpAlgorithm::Sha256   ? EVP_sha256()
                     : algorithm == TotpAlgorithm::Sha512 ? EVP_sha512()
                                                          : EVP_sha1();
  std::array<std::uint8_t, EVP_MAX_MD_SIZE> mac{};
  unsigned int macLength = 0;
  const std::uint8_t* ok = HMAC(md, secret.data(), static_cast<int>(secret.size()), message.data(), message.size(),
                                mac.data(), &macLength);
  Vorlane::Cleanse(message.data(), message.size());
  if (ok == nullptr || macLength < 20) {
    Vorlane::Cleanse(mac.data(), mac.size());
    throw Vorlane::CryptographicError(u"HMAC computation failed.");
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
  return code;
}

}  // namespace Totp
