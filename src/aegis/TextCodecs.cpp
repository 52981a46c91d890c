/*
 * Converts bytes to and from standard padded Base64 and lower-case hexadecimal, and builds random
 * UUID text. Base64 packs each group of three bytes into a 24-bit value and splits it into four
 * 6-bit digits; decoding reverses this after dropping white space. Decoding failures throw
 * InvalidDataError carrying the caller's text. NewUuid sets the version and variant bits on 16
 * random bytes and lays out their hex with hyphens.
 */
#include "aegis/TextCodecs.h"

#include <array>

#include "platform/Errors.h"
#include "crypto/Random.h"

namespace Program {
namespace {

constexpr char16_t kBase64[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char16_t kLowerHex[] = u"0123456789abcdef";

// Returns the digit's index in kBase64, or -1 for any other character, '=' included.
int Base64Digit(char16_t c) {
  if (c >= u'A' && c <= u'Z') return c - u'A';
  if (c >= u'a' && c <= u'z') return c - u'a' + 26;
  if (c >= u'0' && c <= u'9') return c - u'0' + 52;
  if (c == u'+') return 62;
  if (c == u'/') return 63;
  return -1;
}

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

}  // namespace

std::u16string Base64Encode(std::span<const std::uint8_t> bytes) {
  std::u16string text;
  // Each started group of three bytes takes four characters: 5 bytes reserve (5+2)/3*4 = 8.
  text.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t group = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    for (int shift = 18; shift >= 0; shift -= 6) text.push_back(kBase64[(group >> shift) & 0x3F]);
  }
  const std::size_t rest = bytes.size() - i;
  // One byte left over gives two digits and "==", two give three digits and "=". For example, 0x4D
  // 0x61 packs to 0x4D6100, which yields "TWE=".
  if (rest > 0) {
    std::uint32_t group = std::uint32_t{bytes[i]} << 16;
    if (rest == 2) group |= std::uint32_t{bytes[i + 1]} << 8;
    text.push_back(kBase64[(group >> 18) & 0x3F]);
    text.push_back(kBase64[(group >> 12) & 0x3F]);
    text.push_back(rest == 2 ? kBase64[(group >> 6) & 0x3F] : u'=');
    text.push_back(u'=');
  }
  return text;
}

Vorlane::SecureBytes Base64Decode(std::u16string_view text, std::u16string_view message) {
  std::u16string digits;
  digits.reserve(text.size());
  for (char16_t c : text)
    if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n') digits.push_back(c);
  // The length is checked only after white space is removed; empty or blank text passes and
  // decodes to no bytes.
  if (digits.size() % 4 != 0) throw Vorlane::InvalidDataError(std::u16string(message));
  std::size_t padding = 0;
  while (padding < 2 && padding < digits.size() && digits[digits.size() - 1 - padding] == u'=') ++padding;

  Vorlane::SecureBytes bytes;
  bytes.reserve(digits.size() / 4 * 3);
  for (std::size_t i = 0; i < digits.size(); i += 4) {
    const bool last = i + 4 == digits.size();
    std::uint32_t group = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      // Only the padded tail of the last group is taken as zero bits.
      const bool isPad = last && k >= 4 - padding;
      const int digit = isPad ? 0 : Base64Digit(digits[i + k]);
      if (digit < 0) throw Vorlane::InvalidDataError(std::u16string(message));
      group = (group << 6) | static_cast<std::uint32_t>(digit);
    }
    // The last group yields 3 - padding bytes: "TWE=" has one pad and gives 0x4D, 0x61.
    const std::size_t count = last ? 3 - padding : 3;
    for (std::size_t k = 0; k < count; ++k) bytes.push_back(static_cast<std::uint8_t>(group >> (16 - 8 * k)));
  }
  return bytes;
}

std::u16string HexEncode(std::span<const std::uint8_t> bytes) {
  std::u16string text;
  text.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    text.push_back(kLowerHex[b >> 4]);
    text.push_back(kLowerHex[b & 0xF]);
  }
  return text;
}

std::u16string NewUuid() {
  std::array<std::uint8_t, 16> bytes{};
  Vorlane::RandomBytes(bytes);
  // Byte 6 gets version nibble 4, and byte 8 gets top bits 10.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  const std::u16string hex = HexEncode(bytes);
  // The 32 hex digits are split 8-4-4-4-12, giving 36 characters.
  return hex.substr(0, 8) + u'-' + hex.substr(8, 4) + u'-' + hex.substr(12, 4) + u'-' + hex.substr(16, 4) + u'-' +
         hex.substr(20);
}

}  // namespace Program

namespace Program {

Vorlane::SecureBytes ParseHex(std::u16string_view text, std::size_t byteCount, std::u16string_view label) {
  // The length is checked before any digit, so an odd-length input reports a bad length, not bad
  // hex.
  if (text.size() != byteCount * 2)
    throw Vorlane::InvalidDataError(std::u16string(label) + u" has an invalid length.");
  Vorlane::SecureBytes bytes(byteCount);
  for (std::size_t i = 0; i < byteCount; ++i) {
    const int high = HexDigit(text[2 * i]);
    const int low = HexDigit(text[2 * i + 1]);
    if (high < 0 || low < 0)
      throw Vorlane::InvalidDataError(std::u16string(label) + u" is not valid hexadecimal data.");
    // For example, "aF" gives high 10 and low 15, which makes 0xAF.
    bytes[i] = static_cast<std::uint8_t>((high << 4) | low);
  }
  return bytes;
}

}  // namespace Program
