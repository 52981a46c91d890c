/*
 * Streams JSON text into a wiping byte buffer. A stack of Levels records how many items each open
 * object or array already holds, so the comma and line break are written before each item, not
 * after it. Name sets afterName_, which makes the next value follow ": " on the same line; every
 * other value goes through BeforeValue. Value replays a parsed tree through these same calls.
 * Callers must pair each Start with its End and write a Name before each member's value. TakeBytes
 * hands over the buffer and resets the state.
 */
#include "aegis/BackupWriter.h"

#include "platform/Utf16.h"

namespace Program {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Characters that HTML or script contexts treat specially are escaped too,
// as are the quotation mark itself and everything outside printable ASCII.
bool NeedsUnicodeEscape(char16_t c) {
  return c < 0x20 || c >= 0x7F || c == u'"' || c == u'&' || c == u'\'' || c == u'+' || c == u'<' || c == u'>' ||
         c == u'`';
}

// A parsed string may be an entry's secret, so its UTF-16 form is wiping
// memory as well.
Vorlane::SecureChars Utf16Of(const JsonText& text) {
  return Vorlane::Utf8ToUtf16Secure({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

}  // namespace

void BackupWriter::AppendQuoted(std::u16string_view text) {
  Append("\"");
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    // A pair stays a pair of escapes; an unpaired surrogate has no UTF-8
    // form and is written as U+FFFD, as everywhere text turns into UTF-8.
    if (IsHighSurrogate(c)) {
      if (i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
        const char16_t low = text[++i];
        const char pair[] = {'\\', 'u', kHex[c >> 12], kHex[(c >> 8) & 0xF], kHex[(c >> 4) & 0xF], kHex[c & 0xF],
                             '\\', 'u', kHex[low >> 12], kHex[(low >> 8) & 0xF], kHex[(low >> 4) & 0xF],
                             kHex[low & 0xF]};
        Append(std::string_view(pair, sizeof pair));
        continue;
      }
      c = 0xFFFD;
    } else if (IsLowSurrogate(c)) {
      c = 0xFFFD;
    }
    switch (c) {
      case u'\\': Append("\\\\"); continue;
      case u'\b': Append("\\b"); continue;
      case u'\t': Append("\\t"); continue;
      case u'\n': Append("\\n"); continue;
      case u'\f': Append("\\f"); continue;
      case u'\r': Append("\\r"); continue;
      default: break;
    }
    if (NeedsUnicodeEscape(c)) {
      const char escape[] = {'\\', 'u', kHex[c >> 12], kHex[(c >> 8) & 0xF], kHex[(c >> 4) & 0xF], kHex[c & 0xF]};
      Append(std::string_view(escape, sizeof escape));
    } else {
      // Only printable ASCII from 0x20 to 0x7E gets this far, so each character is exactly one
      // byte.
      out_.push_back(static_cast<std::uint8_t>(c));
    }
  }
  Append("\"");
}

void BackupWriter::NewLine(std::size_t depth) {
  Append("\r\n");
  for (std::size_t i = 0; i < depth; ++i) Append("  ");
}

// A value right after a Name gets no comma or line break. A top-level value, with no level open,
// is written at the very start.
void BackupWriter::BeforeValue() {
  if (afterName_) {
    afterName_ = false;
    return;
  }
  if (levels_.empty()) return;
  Level& level = levels_.back();
  // Post-increment: the first item sees 0 and gets no comma, and the count becomes 1 for the next
  // item.
  if (level.count++ > 0) Append(",");
  NewLine(levels_.size());
}

// Requires an open object. The name takes the member's comma and line break, and its value then
// skips BeforeValue's.
void BackupWriter::Name(std::u16string_view name) {
  Level& level = levels_.back();
  if (level.count++ > 0) Append(",");
  NewLine(levels_.size());
  AppendQuoted(name);
  Append(": ");
  afterName_ = true;
}

void BackupWriter::Open(char bracket) {
  BeforeValue();
  out_.push_back(static_cast<std::uint8_t>(bracket));
  levels_.push_back(Level{bracket == '{'});
}

// An empty container closes on its own line as {} or []. A non-empty one breaks the line at the
// parent's depth, which is found after the pop.
void BackupWriter::Close(char bracket) {
  const bool empty = levels_.back().count == 0;
  levels_.pop_back();
  if (!empty) NewLine(levels_.size());
  out_.push_back(static_cast<std::uint8_t>(bracket));
}

void BackupWriter::String(std::u16string_view text) {
  BeforeValue();
  AppendQuoted(text);
}

void BackupWriter::Number(std::int64_t value) {
  BeforeValue();
  Append(std::to_string(value));
}

void BackupWriter::Bool(bool value) {
  BeforeValue();
  Append(value ? "true" : "false");
}

void BackupWriter::Null() {
  BeforeValue();
  Append("null");
}

void BackupWriter::Value(const JsonValue& value) {
  switch (value.Kind()) {
    case JsonKind::Null: Null(); break;
    case JsonKind::True: Bool(true); break;
    case JsonKind::False: Bool(false); break;
    // The number's original text is written, so 1.50 stays 1.50 and is not reformatted.
    case JsonKind::Number:
      BeforeValue();
      Append(value.RawText());
      break;
    case JsonKind::String: {
      // The UTF-16 copy of the string is wiped when it goes out of scope at the end of this case.
      const Vorlane::SecureChars text = Utf16Of(value.StringUtf8());
      String({text.data(), text.size()});
      break;
    }
    case JsonKind::Array:
      StartArray();
      for (const JsonValue& element : value.Elements()) Value(element);
      EndArray();
      break;
    case JsonKind::Object:
      StartObject();
      for (const JsonMember& member : value.Members()) {
        const Vorlane::SecureChars name = Utf16Of(member.name);
        Name({name.data(), name.size()});
        Value(member.value);
      }
      EndObject();
      break;
  }
}

// The buffer is reassigned after the move so that out_ is in a known empty state for the next
// document.
Vorlane::SecureBytes BackupWriter::TakeBytes() {
  Vorlane::SecureBytes bytes = std::move(out_);
  out_ = Vorlane::SecureBytes();
  levels_.clear();
  afterName_ = false;
  return bytes;
}

}  // namespace Program
