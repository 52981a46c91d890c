#include "totp/Base32.h"

#include "platform/Errors.h"
#include "platform/Utf16.h"

namespace {

constexpr char16_t kAlphabet[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

int ValueOf(char16_t c) {
  if (c >= u'A' && c <= u'Z') return c - u'A';
  if (c >= u'2' && c <= u'7') return c - u'2' + 26;
  return -1;
}

std::u16string_view Trimmed(std::u16string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && Vorlane::IsWhiteSpace(text[b])) ++b;
  while (e > b && Vorlane::IsWhiteSpace(text[e - 1])) --e;
  return text.substr(b, e - b);
}

}  // namespace

namespace Base32 {

std::u16string Encode(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return {};
  std::u16string out;
  out.reserve((bytes.size() * 8 + 4) / 5);
  std::uint32_t buffer = 0;
  int bits = 0;
  for (std::uint8_t b : bytes) {
    buffer = (buffer << 8) | b;
    bits += 8;
    while (bits >= 5) {
      out.push_back(kAlphabet[(buffer >> (bits - 5)) & 0x1Fu]);
      bits -= 5;
    }
  }
  if (bits > 0) out.push_back(kAlphabet[(buffer << (5 - bits)) & 0x1Fu]);
  buffer = 0;
  return out;
}

Vorlane::SecureBytes Decode(std::u16string_view text) {
  if (Vorlane::IsBlank(text)) return {};
  Vorlane::SecureChars cleaned = Program::NormalizedSecret(text);
  while (!cleaned.empty() && cleaned[cleaned.size() - 1] == u'=') cleaned.pop_back();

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

}  // namespace Base32

namespace Program {

Vorlane::SecureChars NormalizedSecret(std::u16string_view text) {
  const std::u16string_view trimmed = Trimmed(text);
  Vorlane::SecureChars cleaned;
  cleaned.reserve(trimmed.size());
  for (const char16_t c : trimmed)
    if (c != u' ' && c != u'-') cleaned.push_back(Vorlane::ToUpperInvariant(c));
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
