/*
 * Allocates large buffers meant to be filled, either as SecureBytes or as anonymous mappings that
 * can be shrunk and unmapped, and asks the kernel to back their aligned interior with huge pages.
 * Mapping sizes are rounded up to whole pages. ShrinkFillBlock's answer is the size later calls
 * must pass for that block.
 */
#include "platform/FillBlock.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace Vorlane {
namespace {

std::size_t PageBytes() noexcept {
  // The page size is read once, on the first call, and then kept.
  static const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return page;
}

std::size_t RoundUpToPage(std::size_t bytes) noexcept {
  const std::size_t page = PageBytes();
  return (bytes + page - 1) / page * page;
}

}  // namespace

void AdviseFill(void* start, std::size_t bytes) noexcept {
  const auto begin = reinterpret_cast<std::uintptr_t>(start);
  // Only whole huge pages inside the range are advised: first rounds the start up and last rounds
  // the end down. With huge pages of size H, a range from 0.5H to 3H advises H to 3H; a range with
  // no whole one is left alone.
  const std::uintptr_t first = (begin + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
  const std::uintptr_t last = (begin + bytes) & ~(kHugePageBytes - 1);
  // The advice is only a hint, so a failure is ignored.
  if (last > first) (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

void ReserveForFill(SecureBytes& buffer, std::size_t size) {
  // Reserving first fixes the buffer's address, so the advised range is the memory that resize and
  // the fill later use.
  buffer.reserve(size);
  AdviseFill(buffer.data(), size);
}

SecureBytes FillBuffer(std::size_t size) {
  SecureBytes buffer;
  ReserveForFill(buffer, size);
  buffer.resize(size);
  return buffer;
}

void* MapFillBlock(std::size_t bytes) noexcept {
  void* block = mmap(nullptr, RoundUpToPage(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) return nullptr;
  AdviseFill(block, bytes);
  return block;
}

std::size_t ShrinkFillBlock(void* block, std::size_t bytes, std::size_t keep) noexcept {
  const std::size_t mapped = RoundUpToPage(bytes);
  // keep is raised to at least one page, so the block is never unmapped whole here; when it
  // already covers the mapping, nothing is unmapped and bytes comes back unchanged.
  const std::size_t kept = RoundUpToPage(keep == 0 ? 1 : keep);
  if (kept < mapped) (void)munmap(static_cast<char*>(block) + kept, mapped - kept);
  return kept < mapped ? kept : bytes;
}

void UnmapFillBlock(void* block, std::size_t bytes) noexcept {
  if (block != nullptr) (void)munmap(block, RoundUpToPage(bytes));
}

}  // namespace Vorlane
