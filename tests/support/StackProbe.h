#pragma once
// Looks for bytes left on the stack below the caller: what a library
// wrote into its frames stays there after it returns until something
// deeper overwrites it. Read through /proc/self/mem, so reading memory
// below the stack pointer is not undefined behaviour in the test itself.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace TestSupport {

// How many copies of needle the `depth` bytes of stack below the caller's
// frame hold. Never inlined, so its own frame lies just below the caller's.
__attribute__((noinline)) inline int StackCopiesBelowCaller(std::span<const std::uint8_t> needle, std::size_t depth) {
  volatile std::uint8_t marker = 0;
  const auto top = reinterpret_cast<std::uintptr_t>(&marker);
  std::vector<std::uint8_t> below(depth);
  const int fd = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  // Page by page: the stack mapping may end within the range.
  constexpr std::size_t kPage = 4096;
  const std::uintptr_t from = top - depth;
  for (std::size_t done = 0; done < depth; done += kPage) {
    const std::size_t chunk = std::min(kPage, depth - done);
    if (::pread(fd, below.data() + done, chunk, static_cast<off_t>(from + done)) != static_cast<ssize_t>(chunk))
      std::fill_n(below.begin() + static_cast<std::ptrdiff_t>(done), chunk, std::uint8_t{0});
  }
  ::close(fd);
  int copies = 0;
  for (auto at = below.begin(); (at = std::search(at, below.end(), needle.begin(), needle.end())) != below.end(); ++at)
    ++copies;
  return copies;
}

}  // namespace TestSupport
