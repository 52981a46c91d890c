#include "aegis/AegisEntryFields.h"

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

// A plain ASCII secret is decoded straight from the document's bytes. Any
// other is read as GetJsonString reads it, but into wiping memory: a
// string's UTF-8, or a number's digits as written, is decoded straight into
// it. Only true, false and the texts of arrays and objects, which hold no
// secret, go through a plain string.
Vorlane::SecureBytes DecodedAegisSecret(const JsonValue& info) {
  const JsonValue* value = info.Find("secret");
  if (const std::optional<std::string_view> ascii = AsciiString(value)) return Base32::DecodeAsciiSecret(*ascii);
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
