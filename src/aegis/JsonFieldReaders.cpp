/*
 * Reads one property of a parsed JSON object leniently, as text or as a 32-bit integer, and
 * converts algorithm names to TotpAlgorithm and back. Each reader looks the property up with Find
 * and then branches on the kind of value it got. A missing property gives an empty string or the
 * caller's default, never an error.
 */
#include "aegis/JsonFieldReaders.h"

#include "platform/Utf16.h"

namespace Program {

using Program::JsonKind;
using Program::JsonValue;

std::u16string GetJsonString(const JsonValue& object, std::string_view name) {
  const JsonValue* value = object.Find(name);
  if (value == nullptr) return {};
  switch (value->Kind()) {
    case JsonKind::Null: return {};
    case JsonKind::String: return Vorlane::Utf8ToUtf16(value->StringUtf8());
    case JsonKind::True: return u"True";
    case JsonKind::False: return u"False";
    case JsonKind::Number:
    case JsonKind::Array:
    // Numbers, arrays and objects keep their source text as written, so 1.50 comes back as "1.50"
    // and not as a reformatted number.
    case JsonKind::Object: return Vorlane::Utf8ToUtf16(value->RawText());
  }
  return {};
}

std::int32_t GetJsonInt32(const JsonValue& object, std::string_view name, std::int32_t defaultValue) {
  const JsonValue* value = object.Find(name);
  if (value == nullptr) return defaultValue;
  std::int32_t result = 0;
  // Numbers go through TryGetInt32, and any number it refuses gives the default; only strings are
  // parsed as decimal text.
  if (value->IsNumber()) return value->TryGetInt32(result) ? result : defaultValue;
  if (value->IsString())
    return Vorlane::TryParseInt32(Vorlane::Utf8ToUtf16(value->StringUtf8()), result) ? result : defaultValue;
  return defaultValue;
}

std::optional<TotpAlgorithm> ParseAegisAlgorithm(std::u16string_view text) {
  std::u16string withoutHyphens;
  for (char16_t c : text)
    if (c != u'-') withoutHyphens.push_back(c);
  const std::u16string name = Vorlane::ToUpperInvariant(Vorlane::Trim(withoutHyphens));
  // An empty or blank name counts as SHA1. A property that GetJsonString reports as missing or
  // null gives "", and so reads as SHA1 too.
  if (name.empty() || name == u"SHA1") return TotpAlgorithm::Sha1;
  if (name == u"SHA256") return TotpAlgorithm::Sha256;
  if (name == u"SHA512") return TotpAlgorithm::Sha512;
  return std::nullopt;
}

std::u16string AegisAlgorithmName(TotpAlgorithm algorithm) {
  switch (algorithm) {
    case TotpAlgorithm::Sha256: return u"SHA256";
    case TotpAlgorithm::Sha512: return u"SHA512";
    // Values other than the two named above get "SHA1", and ParseAegisAlgorithm reads that back as
    // Sha1.
    default: return u"SHA1";
  }
}

}  // namespace Program
