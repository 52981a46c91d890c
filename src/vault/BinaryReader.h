#pragma once
// Reads the vault contents' encodings straight from the caller's buffer:
// little-endian int32, one-byte bools, and texts as a LEB128 byte count
// followed by UTF-8. Running out of data raises an Vorlane::EndOfDataError; a
// malformed length prefix raises a Vorlane::FormatError.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/SecureBuffer.h"

namespace Program {

class BinaryReader {
 public:
  explicit BinaryReader(std::span<const std::uint8_t> data) noexcept : data_(data) {}

  // The fixed-size reads run for every field of every entry, so they are
  // inline; each still checks the bytes left before it reads.
  std::uint8_t ReadByte() { return ReadBytes(1)[0]; }
  bool ReadBool() { return ReadByte() != 0; }  // any byte other than 0 is true
  std::int32_t ReadInt32() {
    const std::uint8_t* b = ReadBytes(4).data();
    return static_cast<std::int32_t>(std::uint32_t{b[0]} | (std::uint32_t{b[1]} << 8) | (std::uint32_t{b[2]} << 16) |
                                     (std::uint32_t{b[3]} << 24));
  }
  std::int32_t Read7BitEncodedInt() {
    // Almost every count is below 128: one byte.
    if (position_ < data_.size() && data_[position_] < 0x80u) return data_[position_++];
    return ReadLongerInt();
  }
  std::u16string ReadString();
  // A text's UTF-8 bytes, in place: for readers that convert them into
  // storage of their own.
  std::span<const std::uint8_t> ReadStringBytes() {
    const std::int32_t length = Read7BitEncodedInt();
    if (length < 0) ThrowBadStringLength(length);
    return ReadBytes(static_cast<std::size_t>(length));
  }
  // For texts that are secrets: never held in a plain string.
  Vorlane::SecureChars ReadSecureString();
  // A view of the next count bytes, or an Vorlane::EndOfDataError.
  std::span<const std::uint8_t> ReadBytes(std::size_t count) {
    if (count > Remaining()) ThrowEndOfData();
    const auto bytes = data_.subspan(position_, count);
    position_ += count;
    return bytes;
  }

  std::size_t Remaining() const noexcept { return data_.size() - position_; }

 private:
  [[noreturn]] static void ThrowEndOfData();
  [[noreturn]] static void ThrowBadStringLength(std::int32_t length);
  std::int32_t ReadLongerInt();

  std::span<const std::uint8_t> data_;
  std::size_t position_ = 0;
};

}  // namespace Program
