#include "vault/BinaryWriter.h"

#include "platform/Utf16.h"

namespace Vorlane {

void BinaryWriter::WriteInt32(std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) WriteByte(static_cast<std::uint8_t>(bits >> shift));
}

void BinaryWriter::Write7BitEncodedInt(std::int32_t value) {
  auto bits = static_cast<std::uint32_t>(value);
  while (bits >= 0x80u) {
    WriteByte(static_cast<std::uint8_t>(bits | 0x80u));
    bits >>= 7;
  }
  WriteByte(static_cast<std::uint8_t>(bits));
}

void BinaryWriter::WriteString(std::u16string_view text) {
  // Texts may be notes a user considers private: no plain copy is left behind.
  SecureBytes utf8 = Utf16ToUtf8Secure(std::span<const char16_t>(text.data(), text.size()));
  Write7BitEncodedInt(static_cast<std::int32_t>(utf8.size()));
  bytes_.append(utf8.view());
}

}  // namespace Vorlane
