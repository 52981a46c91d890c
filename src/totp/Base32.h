#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/SecureBuffer.h"

namespace Base32 {

// Upper-case RFC 4648 Base32 without "=" padding, in wiping memory: the
// text is the secret as much as the bytes are.
Vorlane::SecureChars Encode(std::span<const std::uint8_t> bytes);

// Lenient decoding: surrounding white space, spaces and "-" anywhere,
// trailing "=" and letter case are ignored; leftover bits are dropped.
// Raises a format error "Invalid Base32 character: X" for anything else.
Vorlane::SecureBytes Decode(std::u16string_view text);

// What Decode(Program::NormalizedSecret(text)) gives for text of ASCII
// bytes, read straight from those bytes into wiping memory; empty where
// that would raise. A byte of 0x80 or above does not decode.
Vorlane::SecureBytes DecodeAsciiSecret(std::string_view text);

}  // namespace Base32

namespace Program {

// Trims, removes spaces and "-", upper-cases; nothing else is checked.
std::u16string NormalizeSecret(std::u16string_view text);
// The same text in wiping memory, for a secret that must not pass through a
// plain string.
Vorlane::SecureChars NormalizedSecret(std::u16string_view text);

// True when the text decodes to at least one byte; never raises.
bool IsValidSecret(std::u16string_view text);

}  // namespace Program
