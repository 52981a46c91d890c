#pragma once
// Lays out the texts of the entries read from one vault in a few shared
// blocks of UTF-16, instead of a string (and an allocation) per text: a
// large vault opens with little more work than its bytes need.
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

  // The texts converted into the current block, or into a new one when
  // they do not fit; `bytesLeft`, the contents still unread, bounds what
  // later entries can need, so no block is larger than the file can fill.
  TotpEntryTexts Add(const Utf8Texts& utf8, std::size_t bytesLeft);

 private:
  std::shared_ptr<char16_t[]> block_;
  std::size_t used_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace Program
