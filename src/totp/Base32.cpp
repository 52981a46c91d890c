#include "totp/Base32.h"

#include <array>

#include "platform/Errors.h"
#include "platform/Utf16.h"

namespace {

constexpr char16_t kAlphabet[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

constexpr char16_t kPadding = u'=';

// A digit's value, for the upper-case alphabet; -1 for anything else.
constexpr int ValueOf(char16_t c) {
  if (c >= u'A' && c <= u'Z') return c - u'A';
  if (c >= u'2' && c <= u'7') return c - u'2' + 26;
  return -1;
}

// Dropped wherever they stand, as people group the digits of a secret.
constexpr bool IsSeparator(char16_t c) { return c == u' ' || c == u'-'; }

// What each byte of an ASCII secret is to the clean-up rules above: a
// digit's value (either letter case), or one of the kinds below.
enum : std::uint8_t { kSeparatorByte = 32, kPaddingByte, kSpaceByte, kOtherByte };

std::uint8_t AsciiByteKind(char16_t c) {
  if (c >= 0x80) return kOtherByte;
  if (const int value = ValueOf(Vorlane::ToUpperInvariant(c)); value >= 0) return static_cast<std::uint8_t>(value);
  if (IsSeparator(c)) return kSeparatorByte;
  if (c == kPadding) return kPaddingByte;
  if (Vorlane::IsWhiteSpace(c)) return kSpaceByte;
  return kOtherByte;
}

std::array<std::uint8_t, 256> AsciiByteKinds() {
  std::array<std::uint8_t, 256> table{};
  for (std::size_t b = 0; b < table.size(); ++b) table[b] = AsciiByteKind(static_cast<char16_t>(b));
  return table;
}

std::u16string_view Trimmed(std::u16string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && Vorlane::IsWhiteSpace(text[b])) ++b;
  while (e > b && Vorlane::IsWhiteSpace(text[e - 1])) --e;
  return text.substr(b, e - b);
}

}  // namespace

namespace Base32 {

Vorlane::SecureChars Encode(std::span<const std::uint8_t> bytes) {
  // Sized once and filled by index, so the text never moves.
  Vorlane::SecureChars out((bytes.size() * 8 + 4) / 5);
  std::uint32_t buffer = 0;
  int bits = 0;
  std::size_t filled = 0;
  for (std::uint8_t b : bytes) {
    buffer = ((buffer << 8) | b) & 0xFFFFu;
    bits += 8;
    while (bits >= 5) {
      out[filled++] = kAlphabet[(buffer >> (bits - 5)) & 0x1Fu];
      bits -= 5;
    }
  }
  if (bits > 0) out[filled++] = kAlphabet[(buffer << (5 - bits)) & 0x1Fu];
  buffer = 0;
  return out;
}

Vorlane::SecureBytes Decode(std::u16string_view text) {
  if (Vorlane::IsBlank(text)) return {};
  Vorlane::SecureChars cleaned = Program::NormalizedSecret(text);
  while (!cleaned.empty() && cleaned[cleaned.size() - 1] == kPadding) cleaned.pop_back();

  Vorlane::SecureBytes out;
  out.reserve(cleaned.size() * 5 / 8 + 1);
  std::uint32_t buffer = 0;
  int bits = 0;
  for (char16_t c : cleaned) {
    const int value = ValueOf(c);
    if (value < 0) {
      out.Wipe();
      buffer = 0;
      throw Vorlane::FormatError(u"Invalid Base32 character: " + std::u16string(1, c));
    }
    buffer = ((buffer << 5) | static_cast<std::uint32_t>(value)) & 0xFFFFu;
    bits += 5;
    if (bits >= 8) {
      out.push_back(static_cast<std::uint8_t>(buffer >> (bits - 8)));
      bits -= 8;
    }
  }
  buffer = 0;
  return out;
}

Vorlane::SecureBytes DecodeAsciiSecret(std::string_view text) {
  static const std::array<std::uint8_t, 256> kBytes = AsciiByteKinds();
  const auto kind = [&text](std::size_t i) { return kBytes[static_cast<unsigned char>(text[i])]; };
  // Cleaned once, then once more as Decode cleans it: white space and
  // separators go from both ends, then separators and padding from the end.
  std::size_t first = 0;
  std::size_t end = text.size();
  while (first < end && (kind(first) == kSeparatorByte || kind(first) == kSpaceByte)) ++first;
  while (end > first && (kind(end - 1) == kSeparatorByte || kind(end - 1) == kSpaceByte)) --end;
  while (end > first && (kind(end - 1) == kSeparatorByte || kind(end - 1) == kPaddingByte)) --end;

  std::size_t digits = 0;
  for (std::size_t i = first; i < end; ++i) {
    const std::uint8_t value = kind(i);
    if (value > kSeparatorByte) return {};
    digits += value != kSeparatorByte;
  }
  // Sized once and filled by index: every five bits of each digit in turn.
  Vorlane::SecureBytes out(digits * 5 / 8);
  std::uint32_t buffer = 0;
  int bits = 0;
  std::size_t filled = 0;
  for (std::size_t i = first; i < end; ++i) {
    const std::uint8_t value = kind(i);
    if (value == kSeparatorByte) continue;
    buffer = ((buffer << 5) | value) & 0xFFFFu;
    bits += 5;
    if (bits >= 8) {
      out[filled++] = static_cast<std::uint8_t>(buffer >> (bits - 8));
      bits -= 8;
    }
  }
  buffer = 0;
  return out;
}

}  // namespace Base32

namespace Program {

Vorlane::SecureChars NormalizedSecret(std::u16string_view text) {
  const std::u16string_view trimmed = Trimmed(text);
  Vorlane::SecureChars cleaned;
  cleaned.reserve(trimmed.size());
  for (const char16_t c : trimmed)
    if (!IsSeparator(c)) cleaned.push_back(Vorlane::ToUpperInvariant(c));
  return cleaned;
}

std::u16string NormalizeSecret(std::u16string_view text) {
  const Vorlane::SecureChars cleaned = NormalizedSecret(text);
  return std::u16string(cleaned.begin(), cleaned.end());
}

bool IsValidSecret(std::u16string_view text) {
  if (Vorlane::IsBlank(text)) return false;
  try {
    Vorlane::SecureBytes bytes = Base32::Decode(text);
    const bool valid = !bytes.empty();
    bytes.Wipe();
    return valid;
  } catch (...) {
    return false;
  }
}

}  // namespace Program
