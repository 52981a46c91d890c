#include "aegis/Json.h"

#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <limits>
#include <optional>

#include "platform/Utf16.h"

namespace Vorlane {

bool JsonValue::TryGetInt32(std::int32_t& value) const noexcept {
  if (kind_ != JsonKind::Number) return false;
  std::size_t i = 0;
  const bool negative = !text_.empty() && text_[0] == '-';
  if (negative) i = 1;
  if (i >= text_.size()) return false;
  std::int64_t magnitude = 0;
  for (; i < text_.size(); ++i) {
    const char c = text_[i];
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
  if (!source_) {
    switch (kind_) {
      case JsonKind::Null: return "null";
      case JsonKind::True: return "true";
      case JsonKind::False: return "false";
      case JsonKind::Number: return text_;
      default: return {};
    }
  }
  return std::string(reinterpret_cast<const char*>(source_->data()) + begin_, end_ - begin_);
}

const JsonValue* JsonValue::Find(std::string_view name) const noexcept {
  for (auto it = members_.rbegin(); it != members_.rend(); ++it)
    if (it->name == name) return &it->value;
  return nullptr;
}

// Receives RapidJSON's events and builds the tree. RapidJSON calls a
// container's start handler after taking its opening bracket, and its end
// handler either after or (for a trailing comma) just before taking the
// closing one; the source position fixes both cases.
class JsonTreeBuilder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, JsonTreeBuilder> {
 public:
  JsonTreeBuilder(const rapidjson::MemoryStream& stream, std::shared_ptr<const SecureBytes> source,
                  std::size_t origin)
      : stream_(stream), source_(std::move(source)), origin_(origin) {}

  bool Null() { return Scalar(JsonKind::Null, {}, 4); }
  bool Bool(bool b) { return Scalar(b ? JsonKind::True : JsonKind::False, {}, b ? 4 : 5); }
  bool RawNumber(const char* str, rapidjson::SizeType length, bool) {
    return Scalar(JsonKind::Number, std::string(str, length), length);
  }
  bool String(const char* str, rapidjson::SizeType length, bool) {
    std::string text(str, length);
    if (!CheckSurrogates(text)) return false;
    return Scalar(JsonKind::String, std::move(text), std::nullopt);
  }
  bool Key(const char* str, rapidjson::SizeType length, bool) {
    std::string name(str, length);
    if (!CheckSurrogates(name)) return false;
    stack_.back().pendingName = std::move(name);
    return true;
  }
  bool StartObject() { return Open(JsonKind::Object); }
  bool StartArray() { return Open(JsonKind::Array); }
  bool EndObject(rapidjson::SizeType) { return Close('}'); }
  bool EndArray(rapidjson::SizeType) { return Close(']'); }

  JsonValue TakeRoot() { return std::move(root_); }
  const std::optional<std::string>& Failure() const { return failure_; }

 private:
  struct Frame {
    JsonValue value;
    std::string pendingName;
  };

  std::size_t Position() const { return origin_ + stream_.Tell(); }

  // RapidJSON 1.1 turns a lone "\uDC00" escape into the bytes of that
  // surrogate instead of refusing it; encoded surrogates (ED A0..BF) can only
  // come from such an escape, because raw input bytes are validated.
  bool CheckSurrogates(const std::string& text) {
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
      if (static_cast<unsigned char>(text[i]) == 0xED && (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0xA0) {
        failure_ = "The string holds an unpaired surrogate escape.";
        return false;
      }
    }
    return true;
  }

  bool Scalar(JsonKind kind, std::string text, std::optional<std::size_t> length) {
    JsonValue value;
    value.kind_ = kind;
    value.text_ = std::move(text);
    value.source_ = source_;
    value.end_ = Position();
    // A string's start is not known from its decoded text; find its opening
    // quote by walking back over the raw bytes to an unescaped quote.
    value.begin_ = length ? value.end_ - *length : OpeningQuote(value.end_);
    return Attach(std::move(value));
  }

  std::size_t OpeningQuote(std::size_t end) const {
    const std::uint8_t* bytes = source_->data();
    std::size_t i = end - 1;  // the closing quote
    for (;;) {
      --i;
      if (bytes[i] != '"') continue;
      std::size_t backslashes = 0;
      while (i - backslashes > 0 && bytes[i - backslashes - 1] == '\\') ++backslashes;
      if (backslashes % 2 == 0) return i;
    }
  }

  bool Open(JsonKind kind) {
    if (static_cast<int>(stack_.size()) >= kMaxJsonDepth) {
      failure_ = "The document is nested more than " + std::to_string(kMaxJsonDepth) + " levels deep.";
      return false;
    }
    Frame frame;
    frame.value.kind_ = kind;
    frame.value.source_ = source_;
    frame.value.begin_ = Position() - 1;
    stack_.push_back(std::move(frame));
    return true;
  }

  bool Close(char closer) {
    JsonValue value = std::move(stack_.back().value);
    stack_.pop_back();
    const std::size_t at = Position();
    value.end_ = source_->data()[at - 1] == static_cast<std::uint8_t>(closer) ? at : at + 1;
    return Attach(std::move(value));
  }

  bool Attach(JsonValue value) {
    if (stack_.empty()) {
      root_ = std::move(value);
      return true;
    }
    Frame& parent = stack_.back();
    if (parent.value.kind_ == JsonKind::Object)
      parent.value.members_.push_back(JsonMember{std::move(parent.pendingName), std::move(value)});
    else
      parent.value.elements_.push_back(std::move(value));
    return true;
  }

  const rapidjson::MemoryStream& stream_;
  std::shared_ptr<const SecureBytes> source_;
  std::size_t origin_;
  std::vector<Frame> stack_;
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
  std::u16string message = Utf8ToUtf16(what);
  message += u" Line ";
  message += ToU16(static_cast<std::int64_t>(line));
  message += u", byte ";
  message += ToU16(static_cast<std::int64_t>(offset - lineStart + 1));
  message += u".";
  return message;
}

template <unsigned Flags>
rapidjson::ParseResult Run(rapidjson::MemoryStream& stream, JsonTreeBuilder& builder) {
  rapidjson::Reader reader;
  return reader.Parse<Flags | rapidjson::kParseNumbersAsStringsFlag | rapidjson::kParseValidateEncodingFlag>(stream,
                                                                                                                builder);
}

}  // namespace

JsonValue ParseJson(std::span<const std::uint8_t> utf8, JsonReaderOptions options) {
  auto source = std::make_shared<const SecureBytes>(utf8);
  std::size_t origin = 0;
  if (utf8.size() >= 3 && utf8[0] == 0xEF && utf8[1] == 0xBB && utf8[2] == 0xBF) origin = 3;
  const auto* text = reinterpret_cast<const char*>(source->data()) + origin;
  const std::size_t length = source->size() - origin;
  rapidjson::MemoryStream stream(text, length);
  JsonTreeBuilder builder(stream, source, origin);

  rapidjson::ParseResult result;
  using namespace rapidjson;
  if (options.allowComments && options.allowTrailingCommas)
    result = Run<kParseCommentsFlag | kParseTrailingCommasFlag>(stream, builder);
  else if (options.allowComments)
    result = Run<kParseCommentsFlag>(stream, builder);
  else if (options.allowTrailingCommas)
    result = Run<kParseTrailingCommasFlag>(stream, builder);
  else
    result = Run<0>(stream, builder);

  if (result.IsError()) {
    const std::string what = builder.Failure() ? *builder.Failure() : GetParseError_En(result.Code());
    throw JsonError(Located(what, utf8, origin + result.Offset()));
  }
  // RapidJSON treats a zero byte as the end of its input; anything left
  // after the root is trailing content, whatever it is.
  if (stream.Tell() != length)
    throw JsonError(Located(GetParseError_En(kParseErrorDocumentRootNotSingular), utf8, origin + stream.Tell()));
  return builder.TakeRoot();
}

JsonValue ParseJson(std::string_view utf8, JsonReaderOptions options) {
  return ParseJson(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(utf8.data()), utf8.size()),
                   options);
}

}  // namespace Vorlane
