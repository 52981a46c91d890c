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

// Replaces the source while it lives; nullptr-free, restores on destruction.
class ScopedRandomSource {
 public:
  explicit ScopedRandomSource(std::function<void(std::span<std::uint8_t>)> source);
  ~ScopedRandomSource();
  ScopedRandomSource(const ScopedRandomSource&) = delete;
  ScopedRandomSource& operator=(const ScopedRandomSource&) = delete;

 private:
  std::function<void(std::span<std::uint8_t>)> previous_;
};

}  // namespace Vorlane
