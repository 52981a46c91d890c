#pragma once
// The fields of one element of an Aegis backup's "entries" array, read as
// an import needs them. Plain ASCII text, the form nearly every backup
// writes, is read straight from the document's bytes; anything else goes
// through the lenient readers, which give the same results.
#include <optional>
#include <string>
#include <string_view>

#include "aegis/Json.h"
#include "platform/SecureBuffer.h"
#include "totp/TotpAlgorithm.h"

namespace Program {

// The property as GetJsonString reads it, with white space trimmed from
// both ends.
std::u16string TrimmedJsonText(const Program::JsonValue& object, std::string_view name);

// Whether the element's "type" reads "totp" in any letter case.
bool IsTotpElement(const Program::JsonValue& element);

// The info object's "algo" as ParseAegisAlgorithm reads it.
std::optional<TotpAlgorithm> AegisAlgorithm(const Program::JsonValue& info);

// The info object's "secret" decoded from Base32 after the clean-up a typed
// secret gets (spaces and hyphens dropped, white space trimmed, any letter
// case, trailing "=" ignored); empty when it does not decode.
Vorlane::SecureBytes DecodedAegisSecret(const Program::JsonValue& info);

}  // namespace Program
