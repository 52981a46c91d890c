#pragma once
// Lower-case hex of bytes, as known answers are written.
#include <cstdint>
#include <span>
#include <string>

namespace TestSupport {

inline std::string Hex(std::span<const std::uint8_t> bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (std::uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

}  // namespace TestSupport
