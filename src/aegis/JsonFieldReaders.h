#pragma once
// Lenient readers for the fields of Aegis backups, which other tools write
// with numbers as strings, algorithm names in any case and so on.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "aegis/Json.h"
#include "totp/TotpAlgorithm.h"

namespace Program {

// The property read as text: missing or null gives "", a string its text,
// true "True", false "False", and a number, object or array its JSON text
// exactly as written. A value that is not an object has no properties.
std::u16string GetJsonString(const Program::JsonValue& object, std::string_view name);

// The property as a 32-bit integer: a number written as an integer, or a
// string holding a decimal integer (white space around it and one sign
// allowed). Anything else, missing included, gives the default.
std::int32_t GetJsonInt32(const Program::JsonValue& object, std::string_view name, std::int32_t defaultValue);

// "SHA1", "SHA256", "SHA512" after removing "-", trimming and upper-casing;
// the empty text is SHA1; anything else gives nothing.
std::optional<TotpAlgorithm> ParseAegisAlgorithm(std::u16string_view text);

// How Aegis names an algorithm; unknown values are named "SHA1".
std::u16string AegisAlgorithmName(TotpAlgorithm algorithm);

}  // namespace Program
