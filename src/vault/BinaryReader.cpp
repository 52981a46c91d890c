/*
 * Holds the out-of-line parts of BinaryReader: the throw helpers that keep the inline reads small,
 * the multi-byte LEB128 path and the text conversions.
 */
#include "vault/BinaryReader.h"

#include "platform/Errors.h"
#include "platform/Utf16.h"

namespace Program {

void BinaryReader::ThrowEndOfData() { throw Vorlane::EndOfDataError(); }

// Seven bits per byte, low bits first, until a byte with its top bit clear. For example, bytes
// 0xAC 0x02 give 0x2C | (0x02 << 7) = 300.
std::int32_t BinaryReader::ReadLongerInt() {
  std::uint32_t value = 0;
  for (int shift = 0; shift < 28; shift += 7) {
    const std::uint8_t b = ReadByte();
    value |= std::uint32_t{b & 0x7Fu} << shift;
    if ((b & 0x80u) == 0) return static_cast<std::int32_t>(value);
  }
  // The fifth byte carries the top four bits and must end the number.
  const std::uint8_t last = ReadByte();
  // Four loop bytes fill 28 bits, so a fifth byte above 0x0F would either need bits past 32 or go
  // on to a sixth byte.
  if (last > 0x0Fu) throw Vorlane::FormatError(u"Too many bytes in what should have been a 7-bit encoded integer.");
  value |= std::uint32_t{last} << 28;
  return static_cast<std::int32_t>(value);
}

void BinaryReader::ThrowBadStringLength(std::int32_t length) {
  throw Vorlane::FormatError(u"Invalid string length: " + Vorlane::ToU16(length) + u".");
}

std::u16string BinaryReader::ReadString() { return Vorlane::Utf8ToUtf16(ReadStringBytes()); }

Vorlane::SecureChars BinaryReader::ReadSecureString() { return Vorlane::Utf8ToUtf16Secure(ReadStringBytes()); }

}  // namespace Program
