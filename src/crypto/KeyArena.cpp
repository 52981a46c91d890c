#include "crypto/KeyArena.h"

#include "platform/PageMemory.h"
#include "platform/SecureBuffer.h"

namespace Vorlane {
namespace {

std::atomic<KeyArenaObserver> g_observer{nullptr};

std::uint8_t* Map(std::size_t bytes) noexcept {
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

}  // namespace

KeyArena::KeyArena(std::size_t bytes) noexcept : bytes_(bytes), data_(Map(bytes)) {}

KeyArena::~KeyArena() {
  if (data_ == nullptr) return;
  if (zeroed_.load() != bytes_) Cleanse(data_, bytes_);
  if (const KeyArenaObserver observer = g_observer.load()) observer(data_, bytes_);
  UnmapPages(data_, RoundUpToHugePages(bytes_));
}

void KeyArena::ZeroPart(std::size_t offset, std::size_t bytes) noexcept {
  Cleanse(data_ + offset, bytes);
  zeroed_.fetch_add(bytes);
}

KeyArenaObserver ExchangeKeyArenaObserver(KeyArenaObserver observer) noexcept { return g_observer.exchange(observer); }

}  // namespace Vorlane
