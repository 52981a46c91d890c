/*
 * Computes an Argon2id tag. The parameters are validated first, then hashed with Blake2b into the
 * 64-byte H0. The lane geometry comes from rounding the memory down to whole segments per lane.
 * FillArgon2Lanes fills that memory and returns the XOR of the lanes' last blocks, which
 * Blake2bLong stretches into the tag. WipedOnExit zeroes H0 and that block on every way out.
 */
#include "crypto/Argon2id.h"

#include <bit>

#include "crypto/Argon2Lanes.h"
#include "crypto/Argon2Segment.h"
#include "crypto/Blake2b.h"
#include "platform/SecureBuffer.h"

namespace Vorlane {
namespace {

// Argon2's version number, hashed into H0.
constexpr std::uint32_t kVersion = 0x13;

// The block's 64-bit words are handed to Blake2bLong as raw bytes. That matches the little-endian
// byte order Argon2 specifies only on little-endian hosts.
static_assert(std::endian::native == std::endian::little, "blocks are hashed as their bytes in memory");

// Each variable-length input is preceded by its 32-bit length, so a password "ab" with salt "c"
// hashes differently from "a" with "bc". CheckParameters caps every length at 0xFFFFFFFF, so the
// cast keeps it whole.
void HashWithLength(Blake2b& hash, std::span<const std::uint8_t> bytes) {
  hash.UpdateLe32(static_cast<std::uint32_t>(bytes.size()));
  hash.Update(bytes);
}

constexpr std::size_t kMaxLength = 0xFFFFFFFFu;
constexpr std::uint32_t kMaxLanes = 0xFFFFFFu;
// Two blocks per slice in each lane.
constexpr std::uint32_t kMinBlocksPerLane = 2 * kArgon2Slices;

Argon2Status CheckParameters(const Argon2idParameters& parameters, std::size_t tagBytes) noexcept {
  if (tagBytes < 4) return Argon2Status::OutputTooShort;
  if (tagBytes > kMaxLength) return Argon2Status::OutputTooLong;
  if (parameters.Password.size() > kMaxLength) return Argon2Status::PasswordTooLong;
  if (parameters.Salt.size() > kMaxLength) return Argon2Status::SaltTooLong;
  if (parameters.Secret.size() > kMaxLength) return Argon2Status::SecretTooLong;
  if (parameters.AssociatedData.size() > kMaxLength) return Argon2Status::AssociatedDataTooLong;
  if (parameters.Passes == 0) return Argon2Status::TimeCostTooSmall;
  if (parameters.Lanes == 0) return Argon2Status::TooFewLanes;
  if (parameters.Lanes > kMaxLanes) return Argon2Status::TooManyLanes;
  // Dividing avoids overflowing Lanes * 8. For example, MemoryKiB 15 with 2 lanes gives 15/8 = 1 <
  // 2 and is refused; 16 passes.
  if (parameters.MemoryKiB / kMinBlocksPerLane < parameters.Lanes) return Argon2Status::MemoryCostTooSmall;
  return Argon2Status::Ok;
}

// Zeroes a local on every way out of its scope.
template <class T>
class WipedOnExit {
 public:
  // Holds only a reference, so the guard must be declared after the value it wipes, which makes it
  // destroyed first.
  explicit WipedOnExit(T& value) noexcept : value_(value) {}
  ~WipedOnExit() { Cleanse(&value_, sizeof value_); }
  WipedOnExit(const WipedOnExit&) = delete;
  WipedOnExit& operator=(const WipedOnExit&) = delete;

 private:
  T& value_;
};

}  // namespace

Argon2Status Argon2id(const Argon2idParameters& parameters, std::span<std::uint8_t> tag) noexcept {
  // Once this check passes, tag.size() fits the 32-bit field hashed below.
  if (const Argon2Status refused = CheckParameters(parameters, tag.size()); refused != Argon2Status::Ok) return refused;
  std::uint8_t h0[Blake2b::kMaxDigestBytes];
  const WipedOnExit h0Wiped(h0);
  {
    Blake2b hash(sizeof h0);
    hash.UpdateLe32(parameters.Lanes);
    hash.UpdateLe32(static_cast<std::uint32_t>(tag.size()));
    hash.UpdateLe32(parameters.MemoryKiB);
    hash.UpdateLe32(parameters.Passes);
    hash.UpdateLe32(kVersion);
    hash.UpdateLe32(kArgon2idType);
    HashWithLength(hash, parameters.Password);
    HashWithLength(hash, parameters.Salt);
    HashWithLength(hash, parameters.Secret);
    HashWithLength(hash, parameters.AssociatedData);
    hash.Final(h0);
  }

  // The memory is rounded down to a whole number of segments in every lane.
  const std::uint32_t segment = parameters.MemoryKiB / (parameters.Lanes * kArgon2Slices);
  const Argon2Geometry geometry{parameters.Lanes, segment * kArgon2Slices, segment, parameters.Passes,
                                segment * kArgon2Slices * parameters.Lanes};
  // Written only on success, but wiped either way.
  Argon2Block lastColumn;
  const WipedOnExit lastColumnWiped(lastColumn);
  const Argon2Status status = FillArgon2Lanes(geometry, h0, lastColumn);
  if (status == Argon2Status::Ok) {
    const std::span<const std::uint8_t> block(reinterpret_cast<const std::uint8_t*>(lastColumn.Words),
                                              sizeof lastColumn.Words);
    // The single input part is the 1024 bytes of the combined last column.
    Blake2bLong(tag, std::span(&block, 1));
  }
  return status;
}

std::string_view Argon2StatusMessage(Argon2Status status) noexcept {
  switch (status) {
    case Argon2Status::Ok:
      return "OK";
    case Argon2Status::OutputTooShort:
      return "Output is too short";
    case Argon2Status::OutputTooLong:
      return "Output is too long";
    case Argon2Status::PasswordTooLong:
      return "Password is too long";
    case Argon2Status::SaltTooLong:
      return "Salt is too long";
    case Argon2Status::SecretTooLong:
      return "Secret is too long";
    case Argon2Status::AssociatedDataTooLong:
      return "Associated data is too long";
    case Argon2Status::TimeCostTooSmall:
      return "Time cost is too small";
    case Argon2Status::MemoryCostTooSmall:
      return "Memory cost is too small";
    case Argon2Status::TooFewLanes:
      return "Too few lanes";
    case Argon2Status::TooManyLanes:
      return "Too many lanes";
    case Argon2Status::MemoryAllocationError:
      return "Memory allocation error";
    case Argon2Status::ThreadingFailure:
      return "Threading failure";
  }
  // Reached only for values outside the named statuses.
  return "Unknown error code";
}

}  // namespace Vorlane
