#pragma once
// Argon2id's memory: mapped as a key arena, filled lane by lane on one
// thread each (the caller's thread takes the first), and zeroed by those
// threads before it is unmapped.
#include <cstdint>

#include "crypto/Argon2Block.h"
#include "crypto/Argon2Segment.h"
#include "crypto/Argon2id.h"

namespace Vorlane {

// Fills the memory from H0 for every pass and leaves the XOR of the lanes'
// last blocks in `lastColumn`. A failure of the system (memory, threads)
// comes back as a status, the area unmapped all the same.
Argon2Status FillArgon2Lanes(const Argon2Geometry& geometry, const std::uint8_t (&h0)[64],
                             Argon2Block& lastColumn) noexcept;

}  // namespace Vorlane
