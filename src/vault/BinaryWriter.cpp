#include "vault/BinaryWriter.h"

#include "platform/Utf16.h"

namespace Program {

void BinaryWriter::WriteInt32(std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
                                 static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
  bytes_.append(bytes, 4);
}

void BinaryWriter::Write7BitEncodedInt(std::int32_t value) {
  auto bits = static_cast<std::uint32_t>(value);
  while (bits >= 0x80u) {
    WriteByte(static_cast<std::uint8_t>(bits | 0x80u));
    bits >>= 7;
  }
  WriteByte(static_cast<std::uint8_t>(bits));
}

std::size_t BinaryWriter::StringSize(std::u16string_view text) {
  const std::size_t length = Vorlane::Utf8Length(text);
  std::size_t prefix = 1;
  for (std::size_t rest = length >> 7; rest != 0; rest >>= 7) ++prefix;
  return prefix + length;
}

void BinaryWriter::WriteString(std::u16string_view text) {
  // Encoded straight into the output: texts may be notes a user considers
  // private, and no loose copy of them is made.
  Write7BitEncodedInt(static_cast<std::int32_t>(Vorlane::Utf8Length(text)));
  Vorlane::AppendUtf8(text, bytes_);
}

}  // namespace Program
