#pragma once
// Reads the vault contents' encodings straight from the caller's buffer:
// little-endian int32, one-byte bools, and texts as a LEB128 byte count
// followed by UTF-8. Running out of data raises an EndOfDataError; a
// malformed length prefix raises a FormatError.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/SecureBuffer.h"

namespace Vorlane {

class BinaryReader {
 public:
  explicit BinaryReader(std::span<const std::uint8_t> data) noexcept : data_(data) {}

  std::uint8_t ReadByte();
  bool ReadBool();  // any byte other than 0 is true
  std::int32_t ReadInt32();
  std::int32_t Read7BitEncodedInt();
  std::u16string ReadString();
  // For texts that are secrets: never held in a plain string.
  SecureChars ReadSecureString();
  // A view of the next count bytes, or an EndOfDataError.
  std::span<const std::uint8_t> ReadBytes(std::size_t count);

  std::size_t Remaining() const noexcept { return data_.size() - position_; }

 private:
  std::span<const std::uint8_t> ReadStringBytes();

  std::span<const std::uint8_t> data_;
  std::size_t position_ = 0;
};

}  // namespace Vorlane
