#include "aegis/AegisEntryFields.h"

#include <array>
#include <cstdint>
#include <exception>

#include "aegis/JsonFieldReaders.h"
#include "platform/Utf16.h"
#include "totp/Base32.h"

namespace Program {

using Program::JsonValue;

namespace {

// The text of a string property when it is plain ASCII, the form nearly
// every backup writes: such text reads the same byte for byte and unit for
// unit, so it needs no conversion. Null for anything else.
std::optional<std::string_view> AsciiString(const JsonValue* value) {
  if (value == nullptr || !value->IsString()) return std::nullopt;
  const std::string_view text = value->StringUtf8();
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
  return text;
}

bool IsSpace(char c) { return Vorlane::IsWhiteSpace(static_cast<char16_t>(c)); }

}  // namespace

std::u16string TrimmedJsonText(const JsonValue& object, std::string_view name) {
  if (std::optional<std::string_view> ascii = AsciiString(object.Find(name))) {
    std::string_view text = *ascii;
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    return std::u16string(text.begin(), text.end());
  }
  return Vorlane::Trim(GetJsonString(object, name));
}

bool IsTotpElement(const JsonValue& element) {
  if (const std::optional<std::string_view> ascii = AsciiString(element.Find("type"))) {
    constexpr std::string_view kTotp = "totp";
    if (ascii->size() != kTotp.size()) return false;
    for (std::size_t i = 0; i < kTotp.size(); ++i)
      if (((*ascii)[i] | 0x20) != kTotp[i]) return false;
    return true;
  }
  return Vorlane::EqualsIgnoreCase(GetJsonString(element, "type"), u"totp");
}

std::optional<TotpAlgorithm> AegisAlgorithm(const JsonValue& info) {
  if (const std::optional<std::string_view> ascii = AsciiString(info.Find("algo"))) {
    if (*ascii == "SHA1") return TotpAlgorithm::Sha1;
    if (*ascii == "SHA256") return TotpAlgorithm::Sha256;
    if (*ascii == "SHA512") return TotpAlgorithm::Sha512;
  }
  return ParseAegisAlgorithm(GetJsonString(info, "algo"));
}

namespace {

// What each byte of an ASCII secret is: a Base32 digit's value (either
// case), one of the separators that are dropped, or anything else.
constexpr std::uint8_t kSeparator = 32;
constexpr std::uint8_t kNotBase32 = 0xFF;
constexpr std::array<std::uint8_t, 256> kBase32Bytes = [] {
  std::array<std::uint8_t, 256> table{};
  table.fill(kNotBase32);
  for (int i = 0; i < 26; ++i) {
    table[static_cast<std::size_t>('A' + i)] = static_cast<std::uint8_t>(i);
    table[static_cast<std::size_t>('a' + i)] = static_cast<std::uint8_t>(i);
  }
  for (int i = 0; i < 6; ++i) table[static_cast<std::size_t>('2' + i)] = static_cast<std::uint8_t>(26 + i);
  table[' '] = kSeparator;
  table['-'] = kSeparator;
  return table;
}();

std::uint8_t Base32Byte(char c) { return kBase32Bytes[static_cast<unsigned char>(c)]; }

// An ASCII secret decoded straight from the document's bytes, exactly as
// the general path below reads it: spaces and hyphens dropped, white space
// trimmed from both ends, letters upper-cased, trailing "=" removed, and
// any other character making the secret invalid (empty).
Vorlane::SecureBytes DecodeAsciiSecret(std::string_view text) {
  std::size_t first = 0;
  std::size_t end = text.size();
  while (first < end && (Base32Byte(text[first]) == kSeparator || IsSpace(text[first]))) ++first;
  while (end > first && (Base32Byte(text[end - 1]) == kSeparator || IsSpace(text[end - 1]))) --end;
  while (end > first && (Base32Byte(text[end - 1]) == kSeparator || text[end - 1] == '=')) --end;

  std::size_t digits = 0;
  for (std::size_t i = first; i < end; ++i) {
    const std::uint8_t value = Base32Byte(text[i]);
    if (value == kNotBase32) return {};
    digits += value != kSeparator;
  }
  // Sized once and filled by index: every five bits of each digit in turn.
  Vorlane::SecureBytes out(digits * 5 / 8);
  std::uint32_t buffer = 0;
  int bits = 0;
  std::size_t filled = 0;
  for (std::size_t i = first; i < end; ++i) {
    const std::uint8_t value = Base32Byte(text[i]);
    if (value == kSeparator) continue;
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

}  // namespace

// The general path reads the "secret" property as GetJsonString reads it,
// but into wiping memory: a string's UTF-8, or a number's digits as
// written, is decoded straight into it. Only true, false and the texts of
// arrays and objects, which hold no secret, go through a plain string.
Vorlane::SecureBytes DecodedAegisSecret(const JsonValue& info) {
  const JsonValue* value = info.Find("secret");
  if (const std::optional<std::string_view> ascii = AsciiString(value)) return DecodeAsciiSecret(*ascii);
  Vorlane::SecureChars rawSecret;
  if (value != nullptr && (value->IsString() || value->IsNumber())) {
    const Program::JsonText text = value->StringUtf8();
    rawSecret = Vorlane::Utf8ToUtf16Secure({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  } else {
    const std::u16string other = GetJsonString(info, "secret");
    rawSecret = Vorlane::SecureChars(other.data(), other.size());
  }
  const Vorlane::SecureChars secretText = NormalizedSecret(std::u16string_view(rawSecret.data(), rawSecret.size()));
  try {
    return Base32::Decode(std::u16string_view(secretText.data(), secretText.size()));
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace Program
