#pragma once
// BLAKE2b (RFC 7693), unkeyed, with any digest length from 1 to 64 bytes,
// and the variable-length hash that Argon2 builds on it. Key derivation
// feeds passwords through these, so every state zeroes itself when it goes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace Vorlane {

class Blake2b {
 public:
  static constexpr std::size_t kBlockBytes = 128;
  static constexpr std::size_t kMaxDigestBytes = 64;

  // digestBytes: 1 to 64.
  explicit Blake2b(std::size_t digestBytes) noexcept;
  ~Blake2b();
  Blake2b(const Blake2b&) = delete;
  Blake2b& operator=(const Blake2b&) = delete;

  void Update(std::span<const std::uint8_t> bytes) noexcept;
  void UpdateLe32(std::uint32_t value) noexcept;
  // Writes the digest (out.size() must be the length given at construction).
  void Final(std::span<std::uint8_t> out) noexcept;

 private:
  void Compress(bool last) noexcept;

  std::array<std::uint64_t, 8> h_;
  std::array<std::uint8_t, kBlockBytes> buffer_{};
  std::uint64_t counter_ = 0;  // bytes compressed so far; never near 2^64 here
  std::size_t filled_ = 0;
  std::size_t digestBytes_;
};

// Argon2's H': a digest of any length of `input` (the concatenation of the
// parts, each hashed in turn).
void Blake2bLong(std::span<std::uint8_t> out, std::span<const std::span<const std::uint8_t>> input) noexcept;

}  // namespace Vorlane
