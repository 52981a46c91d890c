#include "crypto/Argon2Segment.h"

namespace Vorlane {
namespace {

// Reference blocks chosen from pseudo-random numbers that depend on the
// position only, not on the password: 128 pairs per address block.
class AddressGenerator {
 public:
  AddressGenerator(const Argon2Geometry& geometry, std::uint32_t pass, std::uint32_t slice, std::uint32_t lane,
                   Argon2Compress compress) noexcept
      : compress_(compress) {
    input_.Words[0] = pass;
    input_.Words[1] = lane;
    input_.Words[2] = slice;
    input_.Words[3] = geometry.Blocks;
    input_.Words[4] = geometry.Passes;
    input_.Words[5] = kArgon2idType;
  }

  // The pair for block `index` of the segment; indexes come in order.
  std::uint64_t At(std::uint32_t index, bool first) noexcept {
    if (first || index % kArgon2BlockWords == 0) {
      ++input_.Words[6];
      Argon2Block once;
      compress_(zero_, input_, once, false);
      compress_(zero_, once, addresses_, false);
    }
    return addresses_.Words[index % kArgon2BlockWords];
  }

 private:
  Argon2Compress compress_;
  Argon2Block zero_{};
  Argon2Block input_{};
  Argon2Block addresses_{};
};

}  // namespace

void FillArgon2Segment(Argon2Block* memory, const Argon2Geometry& geometry, std::uint32_t pass, std::uint32_t slice,
                       std::uint32_t lane, Argon2Compress compress) noexcept {
  // Argon2id: addresses independent of the data for the first half of the
  // first pass, taken from the previous block after that.
  const bool independent = pass == 0 && slice < kArgon2Slices / 2;
  AddressGenerator addresses(geometry, pass, slice, lane, compress);
  const std::uint32_t length = geometry.SegmentLength;
  const std::uint32_t start = pass == 0 && slice == 0 ? 2 : 0;
  // Where the window of referable blocks in another lane begins: the slice
  // after this one in later passes, the lane's start in the first.
  const std::uint32_t windowStart = pass == 0 ? 0 : ((slice + 1) % kArgon2Slices) * length;
  const std::uint64_t laneStart = std::uint64_t{lane} * geometry.LaneLength;

  for (std::uint32_t index = start; index < length; ++index) {
    const std::uint32_t column = slice * length + index;
    const std::uint64_t current = laneStart + column;
    const std::uint64_t previous = column == 0 ? laneStart + geometry.LaneLength - 1 : current - 1;
    const std::uint64_t pseudoRandom = independent ? addresses.At(index, index == start) : memory[previous].Words[0];
    const auto j1 = static_cast<std::uint32_t>(pseudoRandom);
    const auto j2 = static_cast<std::uint32_t>(pseudoRandom >> 32);

    const std::uint32_t referenceLane = pass == 0 && slice == 0 ? lane : j2 % geometry.Lanes;
    // The blocks this one may refer to: in its own lane every finished one
    // but its predecessor; in another lane the finished segments, less the
    // last block when this is a segment's first (it may still be written).
    const std::uint32_t finished = pass == 0 ? slice * length : geometry.LaneLength - length;
    const std::uint32_t area =
        referenceLane == lane ? finished + index - 1 : finished - (index == 0 ? 1u : 0u);
    const std::uint64_t x = (std::uint64_t{j1} * j1) >> 32;
    const std::uint64_t y = (area * x) >> 32;
    const std::uint64_t relative = area - 1 - y;
    const std::uint64_t referenceColumn = (windowStart + relative) % geometry.LaneLength;

    compress(memory[previous], memory[std::uint64_t{referenceLane} * geometry.LaneLength + referenceColumn],
             memory[current], pass > 0);
  }
}

}  // namespace Vorlane
