/*
 * Makes single codes without keeping a key: each Generate builds a PreparedKey for the one call
 * and drops it. The time-point overload first floors the instant to whole Unix seconds.
 */
#include "totp/Totp.h"

#include "totp/TotpPreparedKey.h"

namespace Totp {

// Multiplies n times; for at most 10 digits the result, 10000000000, fits in 64 bits.
std::int64_t Pow10(std::int32_t n) {
  std::int64_t result = 1;
  for (std::int32_t i = 0; i < n; ++i) result *= 10;
  return result;
}

std::int64_t UnixSeconds(std::chrono::system_clock::time_point instant) {
  // floor rather than truncation, so an instant half a second before the epoch gives -1, not 0.
  return std::chrono::floor<std::chrono::seconds>(instant.time_since_epoch()).count();
}

std::u16string Generate(std::span<const std::uint8_t> secret, std::chrono::system_clock::time_point instant,
                        std::int32_t digits, std::int32_t periodSeconds, Program::TotpAlgorithm algorithm) {
  return Generate(secret, UnixSeconds(instant), digits, periodSeconds, algorithm);
}

std::u16string Generate(std::span<const std::uint8_t> secret, std::int64_t unixSeconds, std::int32_t digits,
                        std::int32_t periodSeconds, Program::TotpAlgorithm algorithm) {
  // The temporary key lives only to the end of this statement; its destructor wipes it before the
  // code is returned.
  return PreparedKey(secret, algorithm).Code(unixSeconds, digits, periodSeconds);
}

}  // namespace Totp
