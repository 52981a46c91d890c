#pragma once
// Writes the JSON text of Aegis backups with a fixed layout: two spaces of
// indentation per level, CR LF between lines, nothing after the last
// bracket, and an escaping under which every byte written is ASCII.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "aegis/Json.h"
#include "platform/SecureBuffer.h"

namespace Program {

class BackupWriter {
 public:
  void StartObject() { Open('{'); }
  void EndObject() { Close('}'); }
  void StartArray() { Open('['); }
  void EndArray() { Close(']'); }

  // A member's name; its value is the next thing written.
  void Name(std::u16string_view name);

  void String(std::u16string_view text);
  void Number(std::int64_t value);
  void Bool(bool value);
  void Null();

  // Writes a parsed value out again with this writer's layout and escaping;
  // numbers keep the text they were written with.
  void Value(const JsonValue& value);

  // The bytes written so far; the writer is empty afterwards.
  Vorlane::SecureBytes TakeBytes();

 private:
  struct Level {
    bool isObject;
    std::size_t count = 0;
  };

  void BeforeValue();
  void Open(char bracket);
  void Close(char bracket);
  void NewLine(std::size_t depth);
  void Append(std::string_view ascii) { out_.append(reinterpret_cast<const std::uint8_t*>(ascii.data()), ascii.size()); }
  void AppendQuoted(std::u16string_view text);

  Vorlane::SecureBytes out_;
  std::vector<Level> levels_;
  bool afterName_ = false;
};

}  // namespace Program
