#include "crypto/KeyArena.h"

#include <atomic>

#include "platform/PageMemory.h"

namespace Vorlane {
namespace {

std::atomic<KeyArenaObserver> g_observer{nullptr};

}  // namespace

std::uint8_t* MapKeyArena(std::size_t bytes) noexcept {
  // Aligned to huge pages, every part of an area can be one; elsewhere that
  // costs a little unused address space and nothing else.
  auto* arena = static_cast<std::uint8_t*>(MapHugePageAligned(bytes));
  if (arena == nullptr) return nullptr;
  const std::size_t length = RoundUpToHugePages(bytes);
  // Both are requests: a kernel without transparent huge pages, or a
  // process over its locked-memory limit, still gets working memory. The
  // derivation's own threads fault the locked pages in, in parallel.
  AdviseHugePages(arena, length);
  LockPagesOnFault(arena, length);
  return arena;
}

void UnmapKeyArena(std::uint8_t* arena, std::size_t bytes) noexcept {
  if (arena == nullptr) return;
  if (const KeyArenaObserver observer = g_observer.load()) observer(arena, bytes);
  UnmapPages(arena, RoundUpToHugePages(bytes));
}

KeyArenaObserver ExchangeKeyArenaObserver(KeyArenaObserver observer) noexcept { return g_observer.exchange(observer); }

}  // namespace Vorlane
