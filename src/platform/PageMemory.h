#pragma once
// Anonymous memory taken from the kernel by whole pages: mapped, advised,
// locked, trimmed and given back in one place, with one huge-page size. The
// advice and the lock are requests: refused, the memory works the same.
#include <cstddef>

namespace Vorlane {

// The huge-page size of x86-64 and of arm64 with 4 KiB pages.
inline constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

// `bytes` rounded up to whole pages, and to whole huge pages.
std::size_t RoundUpToPages(std::size_t bytes) noexcept;
std::size_t RoundUpToHugePages(std::size_t bytes) noexcept;

// A zero-filled anonymous mapping of `bytes` (more than 0) rounded up to
// whole pages; nullptr when the system has no memory for it.
void* MapPages(std::size_t bytes) noexcept;

// As MapPages, but starting on a huge-page boundary and rounded up to whole
// huge pages, so that every part of it can be a huge page; nullptr when the
// system has no memory for it (or `bytes` is too large to round).
void* MapHugePageAligned(std::size_t bytes) noexcept;

// Asks that the whole huge pages inside [start, start + bytes) be backed by
// huge pages when first touched: a large block then faults in one 2 MiB page
// at a time instead of 512 small ones. Does nothing to a range holding no
// whole huge page.
void AdviseHugePages(void* start, std::size_t bytes) noexcept;

// Asks that the pages of [start, start + bytes) stay out of swap, each
// locked as it is first touched: the threads that fill the memory fault it
// in, in parallel, rather than this call doing it all up front.
void LockPagesOnFault(void* start, std::size_t bytes) noexcept;

// Gives back the pages of a mapping of `bytes` past its first `keep` bytes
// (at least one page stays); returns the size to unmap it with now.
std::size_t TrimPages(void* start, std::size_t bytes, std::size_t keep) noexcept;

// Gives back a mapping of `bytes` (its current size, as mapped or trimmed).
// Nothing for nullptr. Pages keep their contents until the kernel reuses
// them: memory that held secrets is zeroed first.
void UnmapPages(void* start, std::size_t bytes) noexcept;

}  // namespace Vorlane
