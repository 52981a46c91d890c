#pragma once
// One segment of Argon2id's memory fill: the blocks of one lane within one
// slice of one pass, each from its predecessor and a reference block chosen
// as RFC 9106 says.
#include <cstdint>

#include "crypto/Argon2Block.h"

namespace Vorlane {

struct Argon2Geometry {
  std::uint32_t Lanes;
  std::uint32_t LaneLength;     // columns: blocks per lane
  std::uint32_t SegmentLength;  // a quarter of a lane
  std::uint32_t Passes;
  std::uint32_t Blocks;  // Lanes * LaneLength
};

inline constexpr std::uint32_t kArgon2Slices = 4;
// Argon2's type number for Argon2id, hashed into H0 and into every address block.
inline constexpr std::uint32_t kArgon2idType = 2;

// Computes the segment (pass, slice, lane) in `memory` (Blocks blocks, lane
// after lane). The first two blocks of each lane must already be there.
void FillArgon2Segment(Argon2Block* memory, const Argon2Geometry& geometry, std::uint32_t pass, std::uint32_t slice,
                       std::uint32_t lane, Argon2Compress compress) noexcept;

}  // namespace Vorlane
