#include "aegis/Json.h"

#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "aegis/JsonDocument.h"
#include "platform/Utf16.h"
#include "platform/Utf8.h"

namespace Program {

// A backup of 100000 entries holds some 1.7 million values.
static_assert(sizeof(JsonValue) <= 32);

JsonValue::JsonValue(const JsonValue& other) noexcept
    : kind_(other.kind_),
      owner_(other.document_ != nullptr),
      count_(other.count_),
      rawBegin_(other.rawBegin_),
      rawSize_(other.rawSize_),
      items_(other.items_),
      document_(other.document_) {
  if (owner_) ++document_->references;
}

JsonValue& JsonValue::operator=(const JsonValue& other) noexcept {
  JsonValue copy(other);
  Swap(copy);
  return *this;
}

JsonValue& JsonValue::operator=(JsonValue&& other) noexcept {
  JsonValue taken(std::move(other));
  Swap(taken);
  return *this;
}

void JsonValue::Swap(JsonValue& other) noexcept {
  std::swap(kind_, other.kind_);
  std::swap(owner_, other.owner_);
  std::swap(count_, other.count_);
  std::swap(rawBegin_, other.rawBegin_);
  std::swap(rawSize_, other.rawSize_);
  std::swap(items_, other.items_);
  std::swap(document_, other.document_);
}

void JsonValue::Release() noexcept {
  if (owner_ && --document_->references == 0) delete document_;
  owner_ = false;
}

JsonText JsonValue::StringUtf8() const noexcept {
  if (kind_ != JsonKind::String && kind_ != JsonKind::Number) return {};
  return JsonText(static_cast<const char*>(items_), count_);
}

bool JsonValue::TryGetInt32(std::int32_t& value) const noexcept {
  if (kind_ != JsonKind::Number) return false;
  const std::string_view text = StringUtf8();
  std::size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) i = 1;
  if (i >= text.size()) return false;
  std::int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return false;  // a fraction or an exponent
    magnitude = magnitude * 10 + (c - '0');
    if (magnitude > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return false;
  }
  const std::int64_t signedValue = negative ? -magnitude : magnitude;
  if (signedValue > std::numeric_limits<std::int32_t>::max()) return false;
  value = static_cast<std::int32_t>(signedValue);
  return true;
}

std::string JsonValue::RawText() const {
  if (document_ == nullptr) {
    switch (kind_) {
      case JsonKind::Null: return "null";
      case JsonKind::True: return "true";
      case JsonKind::False: return "false";
      default: return {};
    }
  }
  return std::string(reinterpret_cast<const char*>(document_->Source().data()) + rawBegin_, rawSize_);
}

JsonItems<JsonMember> JsonValue::Members() const noexcept {
  if (kind_ != JsonKind::Object) return {};
  return {static_cast<const JsonMember*>(items_), count_};
}

JsonItems<JsonValue> JsonValue::Elements() const noexcept {
  if (kind_ != JsonKind::Array) return {};
  return {static_cast<const JsonValue*>(items_), count_};
}

const JsonValue* JsonValue::Find(std::string_view name) const noexcept {
  const JsonItems<JsonMember> members = Members();
  for (std::size_t i = members.size(); i > 0; --i)
    if (members[i - 1].name == name) return &members[i - 1].value;
  return nullptr;
}

namespace {

// RapidJSON's reader decodes every string on a stack of its own before it
// hands the text over; that stack holds secrets too, so it is zeroed before
// its memory goes back. Each block carries its size in front of it.
class WipingStackAllocator {
 public:
  // Part of RapidJSON's allocator concept; the reader itself never reads it.
  [[maybe_unused]] static const bool kNeedFree = true;

  void* Malloc(std::size_t size) {
    if (size == 0) return nullptr;
    auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
    if (block == nullptr) throw std::bad_alloc();
    std::memcpy(block, &size, sizeof size);
    return block + kHeader;
  }
  void* Realloc(void* original, std::size_t originalSize, std::size_t newSize) {
    if (newSize == 0) {
      Free(original);
      return nullptr;
    }
    void* moved = Malloc(newSize);
    if (original != nullptr) std::memcpy(moved, original, std::min(originalSize, newSize));
    Free(original);
    return moved;
  }
  static void Free(void* pointer) noexcept {
    if (pointer == nullptr) return;
    auto* block = static_cast<unsigned char*>(pointer) - kHeader;
    std::size_t size = 0;
    std::memcpy(&size, block, sizeof size);
    Vorlane::Cleanse(block, size + kHeader);
    std::free(block);
  }

 private:
  static constexpr std::size_t kHeader = alignof(std::max_align_t);
};

}  // namespace

// Receives RapidJSON's events and builds the tree in the document's arena:
// the items of open containers wait on one stack and move into the arena,
// in one piece per container, when it closes. RapidJSON calls a container's
// start handler after taking its opening bracket, and its end handler either
// after or (for a trailing comma) just before taking the closing one; the
// source position fixes both cases.
class JsonTreeBuilder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, JsonTreeBuilder> {
 public:
  JsonTreeBuilder(const rapidjson::MemoryStream& stream, JsonDocument& document, std::size_t origin,
                  std::uint32_t maxValues)
      : stream_(stream),
        document_(document),
        source_(document.Source().data()),
        origin_(origin),
        maxValues_(maxValues) {
    // Room for as many waiting items as the source could hold (a value
    // takes two bytes at the least), reserved once: growing by copies
    // would touch every item again and hold two copies at the moment it
    // grows. Only the part that fills is ever touched.
    items_.reserve(std::min<std::size_t>(maxValues, document.Source().size() / 2 + 1));
  }

  bool Null() { return Scalar(JsonKind::Null, 4); }
  bool Bool(bool b) { return b ? Scalar(JsonKind::True, 4) : Scalar(JsonKind::False, 5); }
  bool RawNumber(const char*, rapidjson::SizeType length, bool) {
    JsonValue value = Made(JsonKind::Number, Position() - length, length);
    value.items_ = source_ + value.rawBegin_;  // the digits as written
    value.count_ = length;
    return Attach(std::move(value));
  }
  bool String(const char* str, rapidjson::SizeType length, bool) {
    const std::size_t end = Position();
    std::size_t begin = 0;
    const std::optional<JsonText> text = Kept(str, length, end - 1, begin);
    if (!text) return false;
    JsonValue value = Made(JsonKind::String, begin, end - begin);
    value.items_ = text->data();
    value.count_ = length;
    return Attach(std::move(value));
  }
  bool Key(const char* str, rapidjson::SizeType length, bool) {
    std::size_t begin = 0;
    const std::optional<JsonText> text = Kept(str, length, Position() - 1, begin);
    if (!text) return false;
    pendingName_ = *text;
    return true;
  }
  bool StartObject() { return Open(JsonKind::Object); }
  bool StartArray() { return Open(JsonKind::Array); }
  bool EndObject(rapidjson::SizeType) { return Close('}'); }
  bool EndArray(rapidjson::SizeType) { return Close(']'); }

  // The root, owning the document that holds the tree.
  JsonValue TakeRoot() {
    root_.owner_ = true;
    document_.references = 1;
    return std::move(root_);
  }
  const std::optional<std::string>& Failure() const { return failure_; }

 private:
  struct Frame {
    JsonKind kind;
    std::size_t begin;
    std::size_t firstItem;
    JsonText name;  // the name the container goes under in its parent
  };

  std::size_t Position() const { return origin_ + stream_.Tell(); }

  JsonValue Made(JsonKind kind, std::size_t begin, std::size_t size) const {
    JsonValue value;
    value.kind_ = kind;
    value.rawBegin_ = static_cast<std::uint32_t>(begin);
    value.rawSize_ = static_cast<std::uint32_t>(size);
    value.document_ = &document_;
    return value;
  }

  bool Scalar(JsonKind kind, std::size_t length) { return Attach(Made(kind, Position() - length, length)); }

  // The decoded text of the string whose closing quote stands at `close`,
  // kept in the document, and where its opening quote stands. Escapes only
  // ever shrink the text, so a string that reads as long as its raw bytes
  // has none, and those bytes are its text: then the byte just before them
  // is the opening quote, which (unlike a quote inside the text) never
  // follows a backslash. Any other string is copied into the arena.
  std::optional<JsonText> Kept(const char* str, std::size_t length, std::size_t close, std::size_t& open) {
    if (length < close) {
      const std::size_t quote = close - length - 1;
      if (source_[quote] == '"' && (quote == 0 || source_[quote - 1] != '\\')) {
        open = quote;
        return JsonText(reinterpret_cast<const char*>(source_) + quote + 1, length);
      }
    }
    if (!CheckSurrogates(str, length)) return std::nullopt;
    open = OpeningQuote(close + 1);
    char* copy = document_.Texts().Allocate<char>(length);
    std::memcpy(copy, str, length);
    return JsonText(copy, length);
  }

  // RapidJSON 1.1 turns a lone "\uDC00" escape into the bytes of that
  // surrogate instead of refusing it; encoded surrogates (ED A0..BF) can only
  // come from such an escape, because raw input bytes are validated.
  bool CheckSurrogates(const char* text, std::size_t length) {
    for (std::size_t i = 0; i + 1 < length; ++i) {
      if (static_cast<unsigned char>(text[i]) == 0xED && (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0xA0) {
        failure_ = "The string holds an unpaired surrogate escape.";
        return false;
      }
    }
    return true;
  }

  // A string's start is not known from its decoded text; find its opening
  // quote by walking back over the raw bytes to an unescaped quote.
  std::size_t OpeningQuote(std::size_t end) const {
    std::size_t i = end - 1;  // the closing quote
    for (;;) {
      --i;
      if (source_[i] != '"') continue;
      std::size_t backslashes = 0;
      while (i - backslashes > 0 && source_[i - backslashes - 1] == '\\') ++backslashes;
      if (backslashes % 2 == 0) return i;
    }
  }

  bool Open(JsonKind kind) {
    if (static_cast<int>(frames_.size()) >= kMaxJsonDepth) {
      failure_ = "The document is nested more than " + std::to_string(kMaxJsonDepth) + " levels deep.";
      return false;
    }
    frames_.push_back(Frame{kind, Position() - 1, items_.size(), pendingName_});
    return true;
  }

  bool Close(char closer) {
    const Frame frame = frames_.back();
    frames_.pop_back();
    const std::size_t at = Position();
    const std::size_t end = source_[at - 1] == static_cast<std::uint8_t>(closer) ? at : at + 1;
    JsonValue value = Made(frame.kind, frame.begin, end - frame.begin);
    const std::size_t count = items_.size() - frame.firstItem;
    value.count_ = static_cast<std::uint32_t>(count);
    if (count != 0) {
      // The items move into the arena and are never destroyed there: none
      // of them holds an owner, so there is nothing to release.
      if (frame.kind == JsonKind::Object) {
        JsonMember* members = document_.Nodes().Allocate<JsonMember>(count);
        for (std::size_t i = 0; i < count; ++i) new (members + i) JsonMember(std::move(items_[frame.firstItem + i]));
        value.items_ = members;
      } else {
        JsonValue* elements = document_.Nodes().Allocate<JsonValue>(count);
        for (std::size_t i = 0; i < count; ++i)
          new (elements + i) JsonValue(std::move(items_[frame.firstItem + i].value));
        value.items_ = elements;
      }
      items_.resize(frame.firstItem);
    }
    pendingName_ = frame.name;
    return Attach(std::move(value));
  }

  bool Attach(JsonValue value) {
    // Counted as each value ends, before it waits for its container: the
    // items waiting and the tree stay in proportion to what a backup holds.
    if (values_ == maxValues_) {
      failure_ = "The document holds more than " + std::to_string(maxValues_) + " values, more than any backup.";
      return false;
    }
    ++values_;
    if (frames_.empty()) {
      root_ = std::move(value);
      return true;
    }
    items_.push_back(JsonMember{pendingName_, std::move(value)});
    return true;
  }

  const rapidjson::MemoryStream& stream_;
  JsonDocument& document_;
  const std::uint8_t* source_;
  std::size_t origin_;
  std::uint32_t maxValues_;
  std::uint32_t values_ = 0;
  std::vector<Frame> frames_;
  // Grows by moves only: a copy of a value would take an owner of the
  // document into the document itself.
  static_assert(std::is_nothrow_move_constructible_v<JsonMember>);
  std::vector<JsonMember> items_;
  JsonText pendingName_;
  JsonValue root_;
  std::optional<std::string> failure_;
};

namespace {

std::u16string Located(std::string_view what, std::span<const std::uint8_t> bytes, std::size_t offset) {
  std::size_t line = 1;
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < offset && i < bytes.size(); ++i) {
    if (bytes[i] == '\n') {
      ++line;
      lineStart = i + 1;
    }
  }
  std::u16string message = Vorlane::Utf8ToUtf16(what);
  message += u" Line ";
  message += Vorlane::ToU16(static_cast<std::int64_t>(line));
  message += u", byte ";
  message += Vorlane::ToU16(static_cast<std::int64_t>(offset - lineStart + 1));
  message += u".";
  return message;
}

// Whether the bytes are well-formed UTF-8 throughout, as RapidJSON's own
// check reads it inside strings: no overlong forms, no surrogates, nothing
// past U+10FFFF. Runs of ASCII go sixteen bytes at a time; the rest is
// read a sequence at a time by the one UTF-8 decoder.
bool IsValidUtf8(const unsigned char* p, std::size_t n) noexcept {
  std::size_t i = 0;
  while (i < n) {
    if (i + 16 <= n) {
      std::uint64_t words[2];
      std::memcpy(words, p + i, sizeof words);
      if (((words[0] | words[1]) & 0x8080808080808080u) == 0) {
        i += 16;
        continue;
      }
    }
    const Vorlane::Utf8Step step = Vorlane::DecodeUtf8Step(p + i, n - i);
    if (step.status != Vorlane::Utf8Status::Complete) return false;
    i += step.length;
  }
  return true;
}

template <unsigned Flags>
rapidjson::ParseResult Run(rapidjson::MemoryStream& stream, JsonTreeBuilder& builder) {
  WipingStackAllocator allocator;
  rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, WipingStackAllocator> reader(&allocator);
  return reader.Parse<Flags | rapidjson::kParseNumbersAsStringsFlag>(stream, builder);
}

// RapidJSON checks the UTF-8 of each string as it reads it, a byte at a
// time. Text that is well-formed throughout cannot fail that check, so it
// is read without it; other text gets the reader's own check, and with it
// the same message at the same place.
template <unsigned Flags>
rapidjson::ParseResult RunChecked(rapidjson::MemoryStream& stream, JsonTreeBuilder& builder, bool wellFormed) {
  if (wellFormed) return Run<Flags>(stream, builder);
  return Run<Flags | rapidjson::kParseValidateEncodingFlag>(stream, builder);
}

}  // namespace

JsonValue ParseJson(std::span<const std::uint8_t> utf8, JsonReaderOptions options) {
  return ParseJson(Vorlane::SecureBytes(utf8), options);
}

JsonValue ParseJson(Vorlane::SecureBytes&& bytes, JsonReaderOptions options) {
  // Offsets into the source are 32-bit.
  if (bytes.size() >= std::numeric_limits<std::uint32_t>::max())
    throw JsonError(u"The document is too large to read.");
  auto document = std::make_unique<JsonDocument>(std::move(bytes));
  const Vorlane::SecureBytes& source = document->Source();
  const std::span<const std::uint8_t> utf8 = source.view();
  std::size_t origin = 0;
  if (utf8.size() >= 3 && utf8[0] == 0xEF && utf8[1] == 0xBB && utf8[2] == 0xBF) origin = 3;
  const auto* text = reinterpret_cast<const char*>(source.data()) + origin;
  const std::size_t length = source.size() - origin;
  rapidjson::MemoryStream stream(text, length);
  JsonTreeBuilder builder(stream, *document, origin, options.maxValues);
  const bool wellFormed = IsValidUtf8(reinterpret_cast<const unsigned char*>(text), length);

  rapidjson::ParseResult result;
  using namespace rapidjson;
  if (options.allowComments && options.allowTrailingCommas)
    result = RunChecked<kParseCommentsFlag | kParseTrailingCommasFlag>(stream, builder, wellFormed);
  else if (options.allowComments)
    result = RunChecked<kParseCommentsFlag>(stream, builder, wellFormed);
  else if (options.allowTrailingCommas)
    result = RunChecked<kParseTrailingCommasFlag>(stream, builder, wellFormed);
  else
    result = RunChecked<0>(stream, builder, wellFormed);

  if (result.IsError()) {
    const std::string what = builder.Failure() ? *builder.Failure() : GetParseError_En(result.Code());
    throw JsonError(Located(what, utf8, origin + result.Offset()));
  }
  // RapidJSON treats a zero byte as the end of its input; anything left
  // after the root is trailing content, whatever it is.
  if (stream.Tell() != length)
    throw JsonError(Located(GetParseError_En(kParseErrorDocumentRootNotSingular), utf8, origin + stream.Tell()));
  JsonValue root = builder.TakeRoot();
  (void)document.release();  // the root owns it now
  return root;
}

JsonValue ParseJson(std::string_view utf8, JsonReaderOptions options) {
  return ParseJson(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(utf8.data()), utf8.size()),
                   options);
}

}  // namespace Program
