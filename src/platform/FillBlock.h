#pragma once
// Memory that is filled at once, right after it is taken: the texts and the
// entry list of a vault being opened. Fresh memory costs a page fault per
// page touched; where the kernel offers transparent huge pages, these ask
// for them, so a large block faults in one 2 MiB page at a time instead of
// 512 small ones. Every request is advice: refused, the memory works the same.
#include <cstddef>

#include "platform/SecureBuffer.h"

namespace Vorlane {

// The huge-page size of x86-64 and of arm64 with 4 KiB pages.
inline constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

// Asks that the whole huge pages inside [start, start + bytes) be backed
// by huge pages when first touched. For memory the caller owns and is about
// to fill; does nothing to a range holding no whole huge page.
void AdviseFill(void* start, std::size_t bytes) noexcept;

// Room for `size` bytes in `buffer`, advised as above: for a buffer about
// to be written in full. Its size does not change.
void ReserveForFill(SecureBytes& buffer, std::size_t size);

// A wiping buffer of `size` zero bytes, advised before the zeros go in.
SecureBytes FillBuffer(std::size_t size);

// An anonymous zero-filled mapping of `bytes` (more than 0), advised as
// above; nullptr when the system has no memory for it.
void* MapFillBlock(std::size_t bytes) noexcept;

// Gives back the pages of a block from MapFillBlock past its first `keep`
// bytes; returns the size the block has now, for UnmapFillBlock.
std::size_t ShrinkFillBlock(void* block, std::size_t bytes, std::size_t keep) noexcept;

// Gives back a block from MapFillBlock of the given (current) size.
void UnmapFillBlock(void* block, std::size_t bytes) noexcept;

}  // namespace Vorlane
