#pragma once
// scrypt (RFC 7914) for the password slots of Aegis backups, with bounds on
// the cost parameters a backup may ask for.
#include <cstdint>
#include <span>

#include "platform/SecureBuffer.h"

namespace Vorlane {

// Raises InvalidDataError for the first bound that fails: N a power of two
// from 2 to 2^20; r 1 to 64 and p 1 to 16; a table of N * 128 * r bytes of
// at most 512 MiB.
void ValidateAegisScryptParameters(std::int32_t n, std::int32_t r, std::int32_t p);

// scrypt of the password and salt; validates N, r and p first. The inputs
// are neither changed nor wiped. An output length below 1 is an
// ArgumentOutOfRangeError.
Vorlane::SecureBytes AegisScrypt(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                                 std::int32_t n, std::int32_t r, std::int32_t p, std::int32_t outputLength);

// The steps of RFC 7914, each on one buffer in place: a block of 128 * r
// bytes for the first two, one 64-byte sub-block for the last.
void ScryptRomix(std::span<std::uint8_t> block, std::int32_t n, std::int32_t r);
void ScryptBlockMix(std::span<std::uint8_t> block, std::int32_t r);
void Salsa208(std::span<std::uint8_t, 64> subBlock);

}  // namespace Vorlane
