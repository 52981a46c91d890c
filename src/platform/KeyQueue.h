#pragma once
// A first-in first-out queue of typed keys that leaves no trace of them: a
// ring in wiping memory whose cell is zeroed as its key is taken, so a
// password typed key by key is gone from the queue once it has been read,
// and storage it outgrows is zeroed before it goes back to the heap.
#include <cstddef>
#include <span>
#include <string_view>

#include "platform/Console.h"
#include "platform/SecureBuffer.h"

namespace Vorlane {

class KeyQueue {
 public:
  bool empty() const noexcept { return count_ == 0; }
  std::size_t size() const noexcept { return count_; }
  void push_back(const KeyInfo& key);
  // Takes the oldest key and zeroes its cell. The queue may not be empty.
  KeyInfo PopFront() noexcept;

  // Seam for tests: the whole storage, cells in use or not.
  std::span<const KeyInfo> Storage() const noexcept { return cells_.view(); }

 private:
  WipingBuffer<KeyInfo> cells_;
  std::size_t head_ = 0;
  std::size_t count_ = 0;
};

// The bytes of a key sequence or character still being decoded, held in
// place and zeroed whenever they are let go.
class PendingBytes {
 public:
  static constexpr std::size_t kCapacity = 40;
  PendingBytes() = default;
  ~PendingBytes() { clear(); }
  PendingBytes(const PendingBytes&) = delete;
  PendingBytes& operator=(const PendingBytes&) = delete;

  bool empty() const noexcept { return size_ == 0; }
  std::size_t size() const noexcept { return size_; }
  char operator[](std::size_t i) const noexcept { return bytes_[i]; }
  const char* data() const noexcept { return bytes_; }
  char back() const noexcept { return bytes_[size_ - 1]; }
  // Bytes past the capacity are dropped; callers keep only a sequence's start.
  void push_back(char byte) noexcept {
    if (size_ < kCapacity) bytes_[size_++] = byte;
  }
  void assign(std::size_t n, char byte) noexcept {
    clear();
    for (std::size_t i = 0; i < n; ++i) push_back(byte);
  }
  void clear() noexcept {
    Cleanse(bytes_, sizeof bytes_);
    size_ = 0;
  }
  operator std::string_view() const noexcept { return {bytes_, size_}; }

  // Seam for tests: every byte, in use or not.
  std::span<const char> Storage() const noexcept { return bytes_; }

 private:
  char bytes_[kCapacity] = {};
  std::size_t size_ = 0;
};

}  // namespace Vorlane
