#include "crypto/Argon2id.h"

#include <bit>

#include "crypto/Argon2Lanes.h"
#include "crypto/Argon2Segment.h"
#include "crypto/Blake2b.h"
#include "platform/SecureBuffer.h"

namespace Vorlane {
namespace {

constexpr std::uint32_t kVersion = 0x13;

static_assert(std::endian::native == std::endian::little, "blocks are hashed as their bytes in memory");

void HashWithLength(Blake2b& hash, std::span<const std::uint8_t> bytes) {
  hash.UpdateLe32(static_cast<std::uint32_t>(bytes.size()));
  hash.Update(bytes);
}

}  // namespace

Argon2Status Argon2id(const Argon2idParameters& parameters, std::span<std::uint8_t> tag) {
  std::uint8_t h0[Blake2b::kMaxDigestBytes];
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
  Argon2Block lastColumn;
  const Argon2Status status = FillArgon2Lanes(geometry, h0, lastColumn);
  Cleanse(h0, sizeof h0);
  if (status == Argon2Status::Ok) {
    const std::span<const std::uint8_t> block(reinterpret_cast<const std::uint8_t*>(lastColumn.Words),
                                              sizeof lastColumn.Words);
    Blake2bLong(tag, std::span(&block, 1));
  }
  Cleanse(&lastColumn, sizeof lastColumn);
  return status;
}

std::string_view Argon2StatusMessage(Argon2Status status) noexcept {
  switch (status) {
    case Argon2Status::Ok:
      return "OK";
    case Argon2Status::MemoryAllocationError:
      return "Memory allocation error";
    case Argon2Status::ThreadingFailure:
      return "Threading failure";
  }
  return "Unknown error code";
}

}  // namespace Vorlane
