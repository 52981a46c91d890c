#pragma once
// Text inside the program is UTF-16 (screens count UTF-16 units); UTF-8
// exists only at the edges. Conversions never fail: unpaired surrogates and
// malformed UTF-8 become U+FFFD.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/SecureBuffer.h"

namespace Vorlane {

std::u16string Utf8ToUtf16(std::string_view utf8);
std::u16string Utf8ToUtf16(std::span<const std::uint8_t> utf8);
std::string Utf16ToUtf8(std::u16string_view text);
// Writes the UTF-16 of `utf8` at `out` and returns the units written. Never
// more than utf8.size(): every UTF-8 sequence of n bytes (and every
// malformed byte) becomes at most n units.
std::size_t Utf8ToUtf16Into(std::span<const std::uint8_t> utf8, char16_t* out);

// Secret-holding forms: the result never passes through a plain string.
SecureBytes Utf16ToUtf8Secure(std::span<const char16_t> text);
SecureChars Utf8ToUtf16Secure(std::span<const std::uint8_t> utf8);

// The number of bytes Utf16ToUtf8Secure would give, and the same bytes
// added to the end of a buffer: lets a writer size and fill its output with
// no copy in between.
std::size_t Utf8Length(std::u16string_view text);
void AppendUtf8(std::u16string_view text, SecureBytes& out);

// Unicode white space as the program's text rules see it: categories Zs, Zl,
// Zp and U+0009-U+000D, U+0085.
bool IsWhiteSpace(char16_t c);
std::u16string Trim(std::u16string_view text);
bool IsBlank(std::u16string_view text);

// Culture-independent simple case mapping, one UTF-16 unit to one unit; a
// character whose mapping would leave the BMP keeps its form.
char16_t ToUpperInvariant(char16_t c);
char16_t ToLowerInvariant(char16_t c);
std::u16string ToUpperInvariant(std::u16string_view text);
std::u16string ToLowerInvariant(std::u16string_view text);
bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b);

// Control characters never enter input fields: U+0000-U+001F, U+007F-U+009F.
bool IsControl(char16_t c);

// Locale-independent decimal formatting.
std::u16string ToU16(std::int64_t value);

// Decimal integer with optional surrounding white space and one sign;
// false when the text is not such a number or does not fit 32 bits.
bool TryParseInt32(std::u16string_view text, std::int32_t& value);

}  // namespace Vorlane
