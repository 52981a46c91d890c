#pragma once
// Lays out the texts of the entries read from one vault in one shared block
// of UTF-16, instead of a string (and an allocation) per text: a large
// vault opens with little more work than its bytes need.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "totp/TotpEntry.h"

namespace Program {

class EntryTextArena {
 public:
  // Name, issuer, account and notes as the contents hold them, in UTF-8.
  using Utf8Texts = std::array<std::span<const std::uint8_t>, 4>;

  // Room for the texts in the next `bytesLeft` bytes of the contents: a
  // UTF-8 text never needs more UTF-16 units than it has bytes. Nothing is
  // taken until a text needs it.
  explicit EntryTextArena(std::size_t bytesLeft) noexcept : capacity_(bytesLeft) {}

  // The texts converted into the block. Texts beyond the room the arena
  // was made with raise a logic error.
  TotpEntryTexts Add(const Utf8Texts& utf8);

  // Gives back the room the texts did not take.
  void Finish() noexcept;

 private:
  struct Block;

  std::shared_ptr<Block> block_;
  std::size_t capacity_;
  std::size_t used_ = 0;
};

}  // namespace Program
