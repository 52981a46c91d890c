#pragma once
// Comparing secrets in time that depends on their length alone, so a
// comparison tells an observer nothing about where two secrets differ.
#include <openssl/crypto.h>

#include <cstdint>
#include <span>

namespace Vorlane {

inline bool ConstantTimeEqual(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) noexcept {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace Vorlane
