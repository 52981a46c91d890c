/*
 * Maps and releases anonymous memory in whole pages through mmap and munmap. It also gives
 * huge-page advice through madvise and lock-on-fault through mlock2, ignoring both results.
 * MapHugePageAligned over-maps and then unmaps the unaligned edges. TrimPages and UnmapPages both
 * round sizes to pages, so callers pass the byte count they asked for.
 */
#include "platform/PageMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace Vorlane {
namespace {

std::size_t PageBytes() noexcept {
  static const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return page;
}

void* MapAnonymous(std::size_t bytes) noexcept {
  void* start = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return start == MAP_FAILED ? nullptr : start;
}

}  // namespace

std::size_t RoundUpToPages(std::size_t bytes) noexcept {
  const std::size_t page = PageBytes();
  return (bytes + page - 1) / page * page;
}

std::size_t RoundUpToHugePages(std::size_t bytes) noexcept {
  return (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
}

void* MapPages(std::size_t bytes) noexcept { return MapAnonymous(RoundUpToPages(bytes)); }

void* MapHugePageAligned(std::size_t bytes) noexcept {
  // Rounding up and the extra huge page both add to bytes; this bound keeps length +
  // kHugePageBytes from wrapping.
  if (bytes == 0 || bytes > SIZE_MAX - 2 * kHugePageBytes) return nullptr;
  const std::size_t length = RoundUpToHugePages(bytes);
  // Mapped one huge page larger, then trimmed to an aligned start.
  const std::size_t mapped = length + kHugePageBytes;
  void* raw = MapAnonymous(mapped);
  if (raw == nullptr) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  // Rounds the start up to a 2 MiB boundary. A mapping at 0x7f0000100000 aligns to 0x7f0000200000,
  // and the 1 MiB before it is unmapped.
  const std::uintptr_t aligned = (start + kHugePageBytes - 1) & ~std::uintptr_t{kHugePageBytes - 1};
  if (aligned > start) (void)munmap(raw, aligned - start);
  const std::uintptr_t tail = aligned + length;
  if (start + mapped > tail) (void)munmap(reinterpret_cast<void*>(tail), start + mapped - tail);
  return reinterpret_cast<void*>(aligned);
}

void AdviseHugePages(void* start, std::size_t bytes) noexcept {
  const auto begin = reinterpret_cast<std::uintptr_t>(start);
  // first rounds the start up and last rounds the end down, so only whole huge pages inside the
  // range are advised. Any range shorter than 2 MiB, or straddling a boundary without covering a
  // whole huge page, gets no advice.
  const std::uintptr_t first = (begin + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
  const std::uintptr_t last = (begin + bytes) & ~(kHugePageBytes - 1);
  if (last > first) (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

void LockPagesOnFault(void* start, std::size_t bytes) noexcept { (void)mlock2(start, bytes, MLOCK_ONFAULT); }

std::size_t TrimPages(void* start, std::size_t bytes, std::size_t keep) noexcept {
  const std::size_t mapped = RoundUpToPages(bytes);
  // Keeping 0 bytes still keeps one page, so the block stays mapped and can be unmapped later.
  const std::size_t kept = RoundUpToPages(keep == 0 ? 1 : keep);
  if (kept < mapped) (void)munmap(static_cast<char*>(start) + kept, mapped - kept);
  // When nothing was trimmed the caller's original byte count is returned, which UnmapPages rounds
  // the same way.
  return kept < mapped ? kept : bytes;
}

void UnmapPages(void* start, std::size_t bytes) noexcept {
  if (start != nullptr) (void)munmap(start, RoundUpToPages(bytes));
}

}  // namespace Vorlane
