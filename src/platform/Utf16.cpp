/*
 * Converts between UTF-8 bytes and UTF-16 units and builds text helpers on top: trimming, blank
 * tests, case mapping, case-blind comparison, and integer formatting and parsing. Decoding and
 * encoding share templates that write to anything with push_back, so strings, wiping buffers and a
 * raw cursor take one path. A bad UTF-8 byte or an unpaired surrogate becomes U+FFFD instead of
 * stopping a conversion. Pure-ASCII input takes a single widening or narrowing pass.
 */
#include "platform/Utf16.h"

#include <utf8proc.h>

#include <algorithm>
#include <limits>

#include "platform/Utf8.h"

namespace Vorlane {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence starting at i; malformed input yields U+FFFD
// and consumes one byte.
char32_t DecodeOne(const std::uint8_t* p, std::size_t n, std::size_t& i) {
  // Any status but Complete consumes exactly one byte, so the caller's loop always advances and
  // resyncs on the next byte.
  const Utf8Step step = DecodeUtf8Step(p + i, n - i);
  if (step.status != Utf8Status::Complete) {
    ++i;
    return kReplacement;
  }
  i += step.length;
  return step.scalar;
}

template <class Out>
void AppendUtf16(Out& out, char32_t cp) {
  // Example: U+1F600 minus 0x10000 is 0xF600; its top ten bits 0x3D give 0xD83D and its low ten
  // bits 0x200 give 0xDE00.
  if (cp >= 0x10000) {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(cp));
  }
}

template <class Out>
void EncodeUtf16AsUtf8(const char16_t* p, std::size_t n, Out& out) {
  for (std::size_t i = 0; i < n; ++i) {
    char32_t c = p[i];
    if (c < 0x80) {
      out.push_back(static_cast<typename Out::value_type>(c));
      continue;
    }
    // Only a high surrogate followed by a low one forms a scalar; any other surrogate, including a
    // high one at the very end, is written as U+FFFD.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (p[i + 1] - 0xDC00u);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacement;
    }
    AppendUtf8Scalar(out, c);
  }
}

template <class Out>
void DecodeUtf8(const std::uint8_t* p, std::size_t n, Out& out) {
  std::size_t i = 0;
  while (i < n) {
    if (p[i] < 0x80)
      out.push_back(p[i++]);
    else
      AppendUtf16(out, DecodeOne(p, n, i));
  }
}

bool IsAscii(std::span<const std::uint8_t> bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b < 0x80; });
}

// Branch-free, so that a short text costs a pass and no mispredictions.
bool IsAscii(std::u16string_view text) {
  char16_t seen = 0;
  // The OR of all units stays below 0x80 only if every unit did.
  for (const char16_t c : text) seen |= c;
  return seen < 0x80;
}

}  // namespace

std::u16string Utf8ToUtf16(std::span<const std::uint8_t> utf8) {
  // Most texts are plain ASCII: one exact allocation, widened in one pass.
  if (IsAscii(utf8)) return std::u16string(utf8.begin(), utf8.end());
  std::u16string out;
  out.reserve(utf8.size());
  DecodeUtf8(utf8.data(), utf8.size(), out);
  return out;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  return Utf8ToUtf16(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(utf8.data()), utf8.size()));
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  EncodeUtf16AsUtf8(text.data(), text.size(), out);
  return out;
}

SecureBytes Utf16ToUtf8Secure(std::span<const char16_t> text) {
  SecureBytes out;
  out.reserve(text.size() * 3);  // never reallocates: no stale copy
  // A BMP unit needs at most three bytes and a surrogate pair four for two units, so three bytes
  // per unit is an upper bound.
  EncodeUtf16AsUtf8(text.data(), text.size(), out);
  return out;
}

// Counts the bytes the encoder would write without building them: "é€" plus one surrogate pair
// gives 2 + 3 + 4 = 9.
std::size_t Utf8Length(std::u16string_view text) {
  if (IsAscii(text)) return text.size();
  std::size_t length = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c < 0x80) {
      length += 1;
    } else if (c < 0x800) {
      length += 2;
    } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      length += 4;
      ++i;
    } else {
      length += 3;  // the rest of the BMP, and U+FFFD for an unpaired surrogate
    }
  }
  return length;
}

void AppendUtf8(std::u16string_view text, SecureBytes& out) {
  if (!IsAscii(text)) {
    EncodeUtf16AsUtf8(text.data(), text.size(), out);
    return;
  }
  // Narrowed in one pass into room made for it: a save writes every text
  // of every entry, nearly all of them ASCII.
  const std::size_t start = out.size();
  out.resize(start + text.size());
  std::uint8_t* to = out.data() + start;
  for (const char16_t c : text) *to++ = static_cast<std::uint8_t>(c);
}

// `out` must have room for utf8.size() units. Decoding never yields more units than bytes: a
// four-byte sequence gives two, and every other sequence or bad byte gives one.
std::size_t Utf8ToUtf16Into(std::span<const std::uint8_t> utf8, char16_t* out) {
  // Widened as if ASCII, all bytes ORed on the way: one branch-free pass
  // for the common case, decoded again only when a byte was not ASCII.
  const std::uint8_t* const p = utf8.data();
  const std::size_t n = utf8.size();
  std::uint8_t seen = 0;
  for (std::size_t i = 0; i < n; ++i) {
    out[i] = p[i];
    seen |= p[i];
  }
  if (seen < 0x80) return n;
  struct Cursor {
    char16_t* next;
    void push_back(char16_t c) { *next++ = c; }
  } cursor{out};
  // The widening pass already wrote into `out`; decoding starts again at its beginning and writes
  // over it.
  DecodeUtf8(p, n, cursor);
  return static_cast<std::size_t>(cursor.next - out);
}

SecureChars Utf8ToUtf16Secure(std::span<const std::uint8_t> utf8) {
  SecureChars out;
  // Output units never outnumber input bytes, so this reservation is never outgrown.
  out.reserve(utf8.size());
  DecodeUtf8(utf8.data(), utf8.size(), out);
  return out;
}

bool IsWhiteSpace(char16_t c) {
  // Tab through carriage return, space, NEL and no-break space answer at once. Other ASCII and
  // lone surrogates are never white space, and the rest asks utf8proc for the space, line and
  // paragraph separator categories.
  if ((c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0) return true;
  if (c < 0x80 || (c >= 0xD800 && c <= 0xDFFF)) return false;
  utf8proc_category_t cat = utf8proc_category(static_cast<utf8proc_int32_t>(c));
  return cat == UTF8PROC_CATEGORY_ZS || cat == UTF8PROC_CATEGORY_ZL || cat == UTF8PROC_CATEGORY_ZP;
}

std::u16string Trim(std::u16string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && IsWhiteSpace(text[b])) ++b;
  while (e > b && IsWhiteSpace(text[e - 1])) --e;
  return std::u16string(text.substr(b, e - b));
}

bool IsBlank(std::u16string_view text) {
  for (char16_t c : text)
    if (!IsWhiteSpace(c)) return false;
  return true;
}

char16_t ToUpperInvariant(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
  // Sharp s has no simple upper-case mapping in the Unicode data.
  if ((c >= 0xD800 && c <= 0xDFFF) || c == 0xDF) return c;
  utf8proc_int32_t u = utf8proc_toupper(static_cast<utf8proc_int32_t>(c));
  // A mapping outside the BMP or onto a surrogate cannot fit one unit, so the character stays as
  // it is.
  return (u >= 0 && u <= 0xFFFF && !(u >= 0xD800 && u <= 0xDFFF)) ? static_cast<char16_t>(u) : c;
}

char16_t ToLowerInvariant(char16_t c) {
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
  if (c >= 0xD800 && c <= 0xDFFF) return c;
  utf8proc_int32_t u = utf8proc_tolower(static_cast<utf8proc_int32_t>(c));
  return (u >= 0 && u <= 0xFFFF && !(u >= 0xD800 && u <= 0xDFFF)) ? static_cast<char16_t>(u) : c;
}

std::u16string ToUpperInvariant(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) c = ToUpperInvariant(c);
  return out;
}

std::u16string ToLowerInvariant(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) c = ToLowerInvariant(c);
  return out;
}

bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ToUpperInvariant(a[i]) != ToUpperInvariant(b[i])) return false;
  return true;
}

// C0 controls, DEL and the C1 range 0x80 to 0x9F.
bool IsControl(char16_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

std::u16string ToU16(std::int64_t value) {
  std::u16string out;
  // Unsigned subtraction wraps, so the magnitude of INT64_MIN, 9223372036854775808, is formed
  // without signed overflow.
  std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  do {
    out.insert(out.begin(), static_cast<char16_t>(u'0' + magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) out.insert(out.begin(), u'-');
  return out;
}

bool TryParseInt32(std::u16string_view text, std::int32_t& value) {
  std::u16string t = Trim(text);
  std::size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) negative = t[i++] == u'-';
  // An empty text or a lone sign fails.
  if (i >= t.size()) return false;
  std::int64_t magnitude = 0;
  for (; i < t.size(); ++i) {
    if (t[i] < u'0' || t[i] > u'9') return false;
    magnitude = magnitude * 10 + (t[i] - u'0');
    // The bound admits 2147483648 so that "-2147483648" parses, and the positive case is rejected
    // below. Stopping here also keeps long digit runs from overflowing the int64.
    if (magnitude > static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1) return false;
  }
  std::int64_t signedValue = negative ? -magnitude : magnitude;
  if (signedValue > std::numeric_limits<std::int32_t>::max()) return false;
  value = static_cast<std::int32_t>(signedValue);
  return true;
}

}  // namespace Vorlane
