#pragma once
// A small JSON document tree for Aegis backups. Parsing validates strict
// RFC 8259 (optionally with comments and trailing commas); the tree keeps
// every value's kind, member order and duplicate names, the exact text of
// numbers, objects and arrays as written, and owns a private copy of the
// source, so it stays usable after the caller wipes the bytes it parsed.
//
// The whole tree of one document lives in a few large blocks of memory (an
// arena) beside that copy: a backup of 100000 entries must not cost an
// allocation per value. A backup's secrets are strings of the copy, or
// decoded into wiping memory of the document. A value is 32 bytes; the
// document is shared by a plain count, not an atomic one, so a tree belongs
// to one thread.
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/Errors.h"
#include "platform/SecureBuffer.h"

namespace Program {

enum class JsonKind : std::uint8_t { Null, False, True, Number, String, Array, Object };

// A JSON syntax error; the message names what is wrong and where.
class JsonError : public Vorlane::Error {
 public:
  using Vorlane::Error::Error;
};

// The most values (of every kind, containers and the root included) one
// document may hold. Backups are files of at most 64 MiB, and no backup
// spends under 8 bytes on a value (Aegis's own, minified, spend about 17),
// so no backup holds more; a document of that many small values would
// otherwise take some 80 bytes of memory for each of them while it is read.
inline constexpr std::uint32_t kMaxJsonValues = std::uint32_t{64} * 1024 * 1024 / 8;

struct JsonReaderOptions {
  bool allowComments = false;       // "//" and "/* */" count as white space
  bool allowTrailingCommas = false;  // "[1,]" and {"a":1,}
  std::uint32_t maxValues = kMaxJsonValues;  // more is refused as it is read
};

// Comments and trailing commas allowed, as backups from other tools need.
inline constexpr JsonReaderOptions kLenientJson{true, true};
// Plain RFC 8259.
inline constexpr JsonReaderOptions kStrictJson{false, false};

// UTF-8 text held by a document: a member's name or a string's value. Reads
// as a string_view; a std::string is made from it only on request.
class JsonText {
 public:
  JsonText() = default;
  JsonText(const char* data, std::size_t size) noexcept : data_(data), size_(size) {}

  const char* data() const noexcept { return data_; }
  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  std::string_view view() const noexcept { return {data_, size_}; }
  operator std::string_view() const noexcept { return view(); }
  operator std::string() const { return std::string(view()); }

  friend bool operator==(const JsonText& a, const JsonText& b) noexcept { return a.view() == b.view(); }
  friend bool operator==(const JsonText& a, std::string_view b) noexcept { return a.view() == b; }

 private:
  const char* data_ = "";
  std::size_t size_ = 0;
};

// The items of an array or the members of an object, in document order.
template <class T>
class JsonItems {
 public:
  JsonItems() = default;
  JsonItems(const T* items, std::size_t size) noexcept : items_(items), size_(size) {}

  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  const T& operator[](std::size_t i) const noexcept { return items_[i]; }
  const T& at(std::size_t i) const {
    if (i >= size_) throw std::out_of_range("JSON item index out of range");
    return items_[i];
  }
  const T* begin() const noexcept { return items_; }
  const T* end() const noexcept { return items_ + size_; }

 private:
  const T* items_ = nullptr;
  std::size_t size_ = 0;
};

struct JsonMember;
class JsonDocument;

class JsonValue {
 public:
  JsonValue() = default;  // null
  // A copy of a value inside a document keeps that document alive, so a
  // subtree may outlive the root it came from.
  JsonValue(const JsonValue& other) noexcept;
  JsonValue& operator=(const JsonValue& other) noexcept;
  // Moves and the end of a value that holds no count cost no call: a tree
  // is built by moving its values.
  JsonValue(JsonValue&& other) noexcept
      : kind_(other.kind_),
        owner_(other.owner_),
        count_(other.count_),
        rawBegin_(other.rawBegin_),
        rawSize_(other.rawSize_),
        items_(other.items_),
        document_(other.document_) {
    // A value left behind must not point into a document it no longer
    // keeps alive.
    if (owner_) other.Forget();
  }
  JsonValue& operator=(JsonValue&& other) noexcept;
  ~JsonValue() {
    if (owner_) Release();
  }

  JsonKind Kind() const noexcept { return kind_; }
  bool IsObject() const noexcept { return kind_ == JsonKind::Object; }
  bool IsArray() const noexcept { return kind_ == JsonKind::Array; }
  bool IsString() const noexcept { return kind_ == JsonKind::String; }
  bool IsNumber() const noexcept { return kind_ == JsonKind::Number; }
  bool IsNull() const noexcept { return kind_ == JsonKind::Null; }

  // A string's text with its escapes resolved, as UTF-8 (a number's digits);
  // empty for other kinds.
  JsonText StringUtf8() const noexcept;

  // A number's value, only when it is written as an integer (no fraction, no
  // exponent) and fits 32 bits: "8" gives 8, "8.0" and "1e2" give false.
  bool TryGetInt32(std::int32_t& value) const noexcept;

  // The value's JSON text exactly as written in the source: a number's
  // digits, an object or array with its inner white space and comments;
  // "true", "false", "null"; a string's quoted text.
  std::string RawText() const;

  // Object members in document order, duplicates included.
  JsonItems<JsonMember> Members() const noexcept;
  // The member with exactly this name (letter case included); of several,
  // the last one. Null when absent or when this is not an object.
  const JsonValue* Find(std::string_view name) const noexcept;

  // Array elements in order; empty for other kinds.
  JsonItems<JsonValue> Elements() const noexcept;

 private:
  friend class JsonTreeBuilder;

  void Release() noexcept;
  void Forget() noexcept {
    kind_ = JsonKind::Null;
    owner_ = false;
    count_ = rawBegin_ = rawSize_ = 0;
    items_ = nullptr;
    document_ = nullptr;
  }
  void Swap(JsonValue& other) noexcept;

  JsonKind kind_ = JsonKind::Null;
  // Set on values held outside their document (the root ParseJson returns
  // and copies), which each hold one count on it. Values inside a document
  // hold none.
  bool owner_ = false;
  // String bytes, array elements or object members.
  std::uint32_t count_ = 0;
  // Where the value stands in the document's private source copy.
  std::uint32_t rawBegin_ = 0;
  std::uint32_t rawSize_ = 0;
  // The string's bytes or the first element or member, in the document.
  const void* items_ = nullptr;
  JsonDocument* document_ = nullptr;
};

struct JsonMember {
  JsonText name;  // UTF-8, escapes resolved
  JsonValue value;
};

// Deeper nesting is refused, which keeps every walk over a tree shallow.
inline constexpr int kMaxJsonDepth = 64;

// Parses one JSON document (UTF-8, an optional leading byte-order mark
// skipped). Raises JsonError for anything that is not valid JSON under the
// options, including invalid UTF-8, lone surrogates, raw control characters
// in strings and anything after the root value, for a document of more
// values than the options allow, and for a document of 4 GiB or more.
JsonValue ParseJson(std::span<const std::uint8_t> utf8, JsonReaderOptions options);
JsonValue ParseJson(std::string_view utf8, JsonReaderOptions options);
// The same over bytes the tree takes over as its private copy, for a caller
// that needs them no more: a large backup is not copied once more.
JsonValue ParseJson(Vorlane::SecureBytes&& utf8, JsonReaderOptions options);

}  // namespace Program
