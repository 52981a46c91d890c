#pragma once
// A small JSON document tree for Aegis backups. Parsing validates strict
// RFC 8259 (optionally with comments and trailing commas); the tree keeps
// every value's kind, member order and duplicate names, the exact text of
// numbers, objects and arrays as written, and owns a private copy of the
// source, so it stays usable after the caller wipes the bytes it parsed.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Errors.h"
#include "platform/SecureBuffer.h"

namespace Vorlane {

enum class JsonKind { Null, False, True, Number, String, Array, Object };

// A JSON syntax error; the message names what is wrong and where.
class JsonError : public Error {
 public:
  using Error::Error;
};

struct JsonReaderOptions {
  bool allowComments = false;       // "//" and "/* */" count as white space
  bool allowTrailingCommas = false;  // "[1,]" and {"a":1,}
};

// Comments and trailing commas allowed, as backups from other tools need.
inline constexpr JsonReaderOptions kLenientJson{true, true};
// Plain RFC 8259.
inline constexpr JsonReaderOptions kStrictJson{false, false};

struct JsonMember;

class JsonValue {
 public:
  JsonValue() = default;  // null

  JsonKind Kind() const noexcept { return kind_; }
  bool IsObject() const noexcept { return kind_ == JsonKind::Object; }
  bool IsArray() const noexcept { return kind_ == JsonKind::Array; }
  bool IsString() const noexcept { return kind_ == JsonKind::String; }
  bool IsNumber() const noexcept { return kind_ == JsonKind::Number; }
  bool IsNull() const noexcept { return kind_ == JsonKind::Null; }

  // A string's text with its escapes resolved, as UTF-8; empty for other kinds.
  const std::string& StringUtf8() const noexcept { return text_; }

  // A number's value, only when it is written as an integer (no fraction, no
  // exponent) and fits 32 bits: "8" gives 8, "8.0" and "1e2" give false.
  bool TryGetInt32(std::int32_t& value) const noexcept;

  // The value's JSON text exactly as written in the source: a number's
  // digits, an object or array with its inner white space and comments;
  // "true", "false", "null"; a string's quoted text.
  std::string RawText() const;

  // Object members in document order, duplicates included.
  const std::vector<JsonMember>& Members() const noexcept { return members_; }
  // The member with exactly this name (letter case included); of several,
  // the last one. Null when absent or when this is not an object.
  const JsonValue* Find(std::string_view name) const noexcept;

  // Array elements in order; empty for other kinds.
  const std::vector<JsonValue>& Elements() const noexcept { return elements_; }

 private:
  friend class JsonTreeBuilder;

  JsonKind kind_ = JsonKind::Null;
  std::string text_;  // string: decoded UTF-8; number: its digits
  std::vector<JsonValue> elements_;
  std::vector<JsonMember> members_;
  // Where the value stands in the document's private source copy.
  std::shared_ptr<const SecureBytes> source_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};

struct JsonMember {
  std::string name;  // UTF-8, escapes resolved
  JsonValue value;
};

// Deeper nesting is refused, which keeps every walk over a tree shallow.
inline constexpr int kMaxJsonDepth = 64;

// Parses one JSON document (UTF-8, an optional leading byte-order mark
// skipped). Raises JsonError for anything that is not valid JSON under the
// options, including invalid UTF-8, lone surrogates, raw control characters
// in strings and anything after the root value.
JsonValue ParseJson(std::span<const std::uint8_t> utf8, JsonReaderOptions options);
JsonValue ParseJson(std::string_view utf8, JsonReaderOptions options);

}  // namespace Vorlane
