/*
 * Fills buffers from OpenSSL's RAND_bytes or from an installed test source, and draws unbiased
 * integers from those bytes by rejection.
 */
#include "crypto/Random.h"

#include <openssl/rand.h>

#include <utility>

#include "platform/Errors.h"
#include "platform/SecureBuffer.h"

namespace Vorlane {
namespace {

RandomSource& Override() {
  static RandomSource source;
  return source;
}

}  // namespace

void RandomBytes(std::span<std::uint8_t> out) {
  if (out.empty()) return;
  // An empty std::function means no override is installed.
  if (Override()) {
    Override()(out);
    return;
  }
  if (RAND_bytes(out.data(), static_cast<int>(out.size())) != 1)
    throw CryptographicError(u"The secure random source failed.");
}

std::int32_t RandomInt(std::int32_t minInclusive, std::int32_t maxExclusive) {
  if (maxExclusive <= minInclusive) throw ArgumentOutOfRangeError(u"maxExclusive");
  const std::uint64_t range = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
  // Reject draws from the incomplete last block of the 32-bit space.
  const std::uint64_t limit = (std::uint64_t{1} << 32) - ((std::uint64_t{1} << 32) % range);
  for (;;) {
    std::uint8_t raw[4];
    RandomBytes(raw);
    // The four bytes are assembled big-endian into a uniform value below 2^32.
    const std::uint64_t draw = (std::uint64_t{raw[0]} << 24) | (std::uint64_t{raw[1]} << 16) |
                               (std::uint64_t{raw[2]} << 8) | raw[3];
    Cleanse(raw, sizeof raw);
    if (draw < limit) return static_cast<std::int32_t>(minInclusive + static_cast<std::int64_t>(draw % range));
  }
}

RandomSource ExchangeRandomSource(RandomSource source) { return std::exchange(Override(), std::move(source)); }

}  // namespace Vorlane
