#pragma once
// Memory for a key derivation's working area: one anonymous mapping that the
// kernel may back with huge pages (far fewer page faults than a heap block
// of hundreds of MiB) and that is kept out of swap while it holds key
// material, where the process may lock memory.
#include <cstddef>
#include <cstdint>

namespace Vorlane {

// A zero-filled area of at least `bytes` bytes, or nullptr when the system
// has no memory for it. Huge pages and locking are asked for and quietly go
// without when refused.
std::uint8_t* MapKeyArena(std::size_t bytes) noexcept;

// Gives back an area from MapKeyArena with the same size. The caller zeroes
// it first: unmapped pages keep their contents until the kernel reuses them.
void UnmapKeyArena(std::uint8_t* arena, std::size_t bytes) noexcept;

// Seam for tests: `observer` sees every area just before it is unmapped
// (nullptr for none). Returns the observer before.
using KeyArenaObserver = void (*)(const std::uint8_t* arena, std::size_t bytes);
KeyArenaObserver ExchangeKeyArenaObserver(KeyArenaObserver observer) noexcept;

}  // namespace Vorlane
