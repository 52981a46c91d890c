#pragma once
// Argon2id, version 0x13, exactly as RFC 9106 defines it, with its memory
// filled on one thread per lane. The working area is a key arena that is
// zeroed before it is given back.
#include <cstdint>
#include <span>
#include <string_view>

namespace Vorlane {

struct Argon2idParameters {
  std::span<const std::uint8_t> Password;
  std::span<const std::uint8_t> Salt;
  std::span<const std::uint8_t> Secret;          // K: none in vaults
  std::span<const std::uint8_t> AssociatedData;  // X: none in vaults
  std::uint32_t MemoryKiB;  // at least 8 * Lanes
  std::uint32_t Passes;     // at least 1
  std::uint32_t Lanes;      // at least 1
};

enum class Argon2Status { Ok, MemoryAllocationError, ThreadingFailure };

// Fills `tag` (4 bytes or more) with the Argon2id tag of its length. Fails
// only when the system refuses the memory or the lanes' threads.
Argon2Status Argon2id(const Argon2idParameters& parameters, std::span<std::uint8_t> tag);

// The reason for a failure, as the reference library words it.
std::string_view Argon2StatusMessage(Argon2Status status) noexcept;

}  // namespace Vorlane
