#pragma once
// Base64 (RFC 4648, standard alphabet, padded) and hexadecimal text, and
// random UUIDs, as Aegis backups use them.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/SecureBuffer.h"

namespace Program {

std::u16string Base64Encode(std::span<const std::uint8_t> bytes);

// Strict standard Base64: spaces, tabs, CR and LF are ignored; what remains
// must be a multiple of four characters with "=" only as the last one or
// two. Raises Vorlane::InvalidDataError with `message` otherwise.
Vorlane::SecureBytes Base64Decode(std::u16string_view text, std::u16string_view message);

// Lower case, two digits per byte.
std::u16string HexEncode(std::span<const std::uint8_t> bytes);

// A random (version 4) UUID from the secure random source, as 36 lower-case
// characters with hyphens.
std::u16string NewUuid();

}  // namespace Program

namespace Program {

// Exactly `byteCount` bytes from hexadecimal text (either case, not
// trimmed). Raises Vorlane::InvalidDataError "<label> has an invalid length." or
// "<label> is not valid hexadecimal data.".
Vorlane::SecureBytes ParseHex(std::u16string_view text, std::size_t byteCount, std::u16string_view label);

}  // namespace Program
