#pragma once
// Holds the secrets of the entries read from one vault in blocks of wiping
// buffers, instead of a shared buffer allocated apart for each: a large
// vault opens with one allocation per secret, its bytes, and no more.
// Each entry's SecretBuffer shares the block, so the block goes (every
// buffer in it wiped) when the last entry holding one of its secrets does.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/SecureBuffer.h"
#include "totp/TotpEntry.h"

namespace Program {

class EntrySecretPool {
 public:
  // Blocks of room for `count` secrets: the entries still to read.
  explicit EntrySecretPool(std::size_t count) noexcept : blockSize_(count == 0 ? 1 : count) {}

  // A buffer holding a copy of the bytes, in the current block.
  SecretBuffer Add(std::span<const std::uint8_t> bytes);

 private:
  // Never grown past the room it was made with, so no buffer in it moves.
  using Block = std::vector<Vorlane::SecureBytes>;

  std::shared_ptr<Block> block_;
  std::size_t blockSize_;
};

}  // namespace Program
