#pragma once
// Memory for a key derivation's working area: one anonymous mapping that the
// kernel may back with huge pages (far fewer page faults than a heap block
// of hundreds of MiB) and that is kept out of swap while it holds key
// material, where the process may lock memory. Argon2's memory and scrypt's
// table are both one of these.
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace Vorlane {

// The area holds what a password derives, so it is zero before it goes
// back to the system: unmapped pages keep their contents until the kernel
// reuses them. Its users may zero the parts they are done with as they go
// (several threads in parallel, each its own part); whatever they did not
// zero, the arena zeroes when it ends.
class KeyArena {
 public:
  // A zero-filled area of at least `bytes` (more than 0) bytes; empty when
  // the system has no memory for it. Huge pages and locking are asked for
  // and quietly go without when refused.
  explicit KeyArena(std::size_t bytes) noexcept;
  ~KeyArena();
  KeyArena(const KeyArena&) = delete;
  KeyArena& operator=(const KeyArena&) = delete;

  bool empty() const noexcept { return data_ == nullptr; }
  std::uint8_t* data() const noexcept { return data_; }
  std::size_t size() const noexcept { return bytes_; }

  // Zeroes [offset, offset + bytes) now. The parts given here must not
  // overlap; once they cover the whole area, it is not zeroed again.
  void ZeroPart(std::size_t offset, std::size_t bytes) noexcept;

 private:
  std::size_t bytes_;
  std::uint8_t* data_;
  std::atomic<std::size_t> zeroed_{0};
};

// Seam for tests: `observer` sees every area, zeroed, just before it is
// unmapped (nullptr for none). Returns the observer before.
using KeyArenaObserver = void (*)(const std::uint8_t* arena, std::size_t bytes);
KeyArenaObserver ExchangeKeyArenaObserver(KeyArenaObserver observer) noexcept;

}  // namespace Vorlane
