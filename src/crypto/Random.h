#pragma once
// The operating system's secure random source, with a seam that tests use to
// make salts, nonces and keys repeatable.
#include <cstdint>
#include <functional>
#include <span>

namespace Vorlane {

void RandomBytes(std::span<std::uint8_t> out);

// A uniform integer in [minInclusive, maxExclusive), without modulo bias.
std::int32_t RandomInt(std::int32_t minInclusive, std::int32_t maxExclusive);

using RandomSource = std::function<void(std::span<std::uint8_t>)>;

// Test seam: makes RandomBytes draw from `source` instead of the operating
// system (an empty function puts the system back) and returns the source it
// replaced.
RandomSource ExchangeRandomSource(RandomSource source);

}  // namespace Vorlane
