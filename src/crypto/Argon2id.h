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
  std::uint32_t Lanes;      // 1 to 2^24 - 1
};

enum class Argon2Status {
  Ok,
  OutputTooShort,   // tag under 4 bytes
  OutputTooLong,    // any length past 2^32 - 1 bytes
  PasswordTooLong,
  SaltTooLong,
  SecretTooLong,
  AssociatedDataTooLong,
  TimeCostTooSmall,    // no pass
  MemoryCostTooSmall,  // under 8 KiB per lane
  TooFewLanes,         // none
  TooManyLanes,        // past 2^24 - 1
  MemoryAllocationError,
  ThreadingFailure,
};

// Fills `tag` with the Argon2id tag of its length. Parameters outside RFC
// 9106's bounds are refused with their status before anything is hashed;
// the derivation fails otherwise only when the system refuses the memory or
// the lanes' threads. Whichever way it ends, H0, the working area and the
// lanes' stacks are zeroed and the area is given back.
Argon2Status Argon2id(const Argon2idParameters& parameters, std::span<std::uint8_t> tag) noexcept;

// The reason for a failure, as the reference library words it.
std::string_view Argon2StatusMessage(Argon2Status status) noexcept;

}  // namespace Vorlane
