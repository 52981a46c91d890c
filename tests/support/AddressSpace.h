#pragma once
// The process's address space in use, for tests that set an address-space
// limit just above it to make the system refuse memory or threads.
#include <cstddef>
#include <fstream>
#include <string>

namespace TestSupport {

// The address space in use now, in bytes (0 when /proc does not say).
inline std::size_t AddressSpaceInUse() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmSize:", 0) == 0) return std::stoul(line.substr(7)) * 1024;
  return 0;
}

}  // namespace TestSupport
