#pragma once
#include <chrono>
#include <cstdint>
#include <span>
#include <string>

#include "totp/TotpAlgorithm.h"

namespace Totp {

// The code of one account at one instant (RFC 6238, T0 = 0), exactly
// `digits` ASCII digits with leading zeros kept. Keys the HMAC anew on every
// call: a caller making many codes of one account keeps a PreparedKey.
std::u16string Generate(std::span<const std::uint8_t> secret, std::chrono::system_clock::time_point instant,
                        std::int32_t digits, std::int32_t periodSeconds, Program::TotpAlgorithm algorithm);
std::u16string Generate(std::span<const std::uint8_t> secret, std::int64_t unixSeconds, std::int32_t digits,
                        std::int32_t periodSeconds, Program::TotpAlgorithm algorithm);

// 10 to the power n; 1 for n of 0 or below.
std::int64_t Pow10(std::int32_t n);

// Whole seconds since the Unix epoch, rounded down.
std::int64_t UnixSeconds(std::chrono::system_clock::time_point instant);

}  // namespace Totp
