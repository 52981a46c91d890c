/*
 * Copies each secret into the next buffer of the current block and returns a SecretBuffer that
 * shares the block. A new block is made when none exists or the current one is full; reserving the
 * block up front keeps each buffer's address fixed.
 */
#include "vault/EntrySecretPool.h"

#include "platform/PageMemory.h"

namespace Program {

SecretBuffer EntrySecretPool::Add(std::span<const std::uint8_t> bytes) {
  if (!block_ || block_->size() == block_->capacity()) {
    auto block = std::make_shared<Block>();
    block->reserve(blockSize_);
    Vorlane::AdviseHugePages(block->data(), blockSize_ * sizeof(Vorlane::SecureBytes));
    block_ = std::move(block);
  }
  Vorlane::SecureBytes& secret = block_->emplace_back(bytes);
  return SecretBuffer(block_, &secret);
}

}  // namespace Program
