#pragma once
// Writes the vault contents' encodings into a wiping buffer; the
// counterpart of BinaryReader.
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/LargeBuffer.h"
#include "platform/SecureBuffer.h"

namespace Program {

class BinaryWriter {
 public:
  BinaryWriter() = default;
  // Room for all it will write, taken in one piece that is filled at once.
  explicit BinaryWriter(std::size_t expectedSize) { Vorlane::ReserveLargeBuffer(bytes_, expectedSize); }

  void WriteByte(std::uint8_t value) { bytes_.push_back(value); }
  void WriteBool(bool value) { WriteByte(value ? 1 : 0); }
  void WriteInt32(std::int32_t value);
  void Write7BitEncodedInt(std::int32_t value);
  // UTF-8 with a LEB128 byte count; an unpaired surrogate becomes U+FFFD.
  void WriteString(std::u16string_view text);
  void WriteBytes(std::span<const std::uint8_t> bytes) { bytes_.append(bytes); }

  // How many bytes WriteString writes for the text, its length prefix included.
  static std::size_t StringSize(std::u16string_view text);

  // Hands over what was written; the writer is empty afterwards.
  Vorlane::SecureBytes Take() noexcept { return std::move(bytes_); }

 private:
  Vorlane::SecureBytes bytes_;
};

}  // namespace Program
