#include "crypto/KeyArena.h"

#include <sys/mman.h>

#include <atomic>

#include "platform/FillBlock.h"

namespace Vorlane {
namespace {

std::atomic<KeyArenaObserver> g_observer{nullptr};

// Aligned to huge pages, every part of an area can be one; elsewhere that
// costs a little unused address space and nothing else.
std::size_t RoundUp(std::size_t bytes) noexcept {
  return (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
}

}  // namespace

std::uint8_t* MapKeyArena(std::size_t bytes) noexcept {
  if (bytes == 0 || bytes > SIZE_MAX - 2 * kHugePageBytes) return nullptr;
  const std::size_t length = RoundUp(bytes);
  // Mapped one huge page larger, then trimmed to an aligned start.
  const std::size_t mapped = length + kHugePageBytes;
  void* raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (start + kHugePageBytes - 1) & ~std::uintptr_t{kHugePageBytes - 1};
  if (aligned > start) munmap(raw, aligned - start);
  const std::uintptr_t tail = aligned + length;
  if (start + mapped > tail) munmap(reinterpret_cast<void*>(tail), start + mapped - tail);

  auto* arena = reinterpret_cast<std::uint8_t*>(aligned);
  // Both are requests: a kernel without transparent huge pages, or a
  // process over its locked-memory limit, still gets working memory.
  // MLOCK_ONFAULT locks pages as they are first touched, so the derivation's
  // own threads fault them in, in parallel, instead of mlock doing it here.
  (void)madvise(arena, length, MADV_HUGEPAGE);
  (void)mlock2(arena, length, MLOCK_ONFAULT);
  return arena;
}

void UnmapKeyArena(std::uint8_t* arena, std::size_t bytes) noexcept {
  if (arena == nullptr) return;
  if (const KeyArenaObserver observer = g_observer.load()) observer(arena, bytes);
  munmap(arena, RoundUp(bytes));
}

KeyArenaObserver ExchangeKeyArenaObserver(KeyArenaObserver observer) noexcept { return g_observer.exchange(observer); }

}  // namespace Vorlane
