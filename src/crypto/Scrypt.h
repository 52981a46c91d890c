#pragma once
// scrypt, exactly as RFC 7914 defines it, and its steps.
#include <cstdint>
#include <span>

#include "platform/SecureBuffer.h"

namespace Vorlane {

// scrypt of the password and salt, `outputLength` bytes of it. The inputs
// are neither changed nor wiped. The table of N * 128 * r bytes is a key
// arena; callers bound what they ask for. An argument out of range is an
// ArgumentOutOfRangeError naming it: "n" unless N is a power of two from 2
// up, "r" below 1, "p" below 1 or with 128 * r * p past 2^31 - 1 bytes,
// "outputLength" below 1. No memory for the table is std::bad_alloc.
Vorlane::SecureBytes Scrypt(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt, std::int32_t n,
                            std::int32_t r, std::int32_t p, std::int32_t outputLength);

// The steps of RFC 7914, each on one buffer in place: a block of 128 * r
// bytes for the first two, one 64-byte sub-block for the last.
void ScryptRomix(std::span<std::uint8_t> block, std::int32_t n, std::int32_t r);
void ScryptBlockMix(std::span<std::uint8_t> block, std::int32_t r);
void Salsa208(std::span<std::uint8_t, 64> subBlock);

}  // namespace Vorlane
