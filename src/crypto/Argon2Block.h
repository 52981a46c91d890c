#pragma once
// Argon2's 1 KiB block and its compression function G (RFC 9106): one
// kernel in portable C++ and, on x86-64 processors that have it, one in
// AVX2, picked once at run time.
#include <cstddef>
#include <cstdint>

namespace Vorlane {

inline constexpr std::size_t kArgon2BlockWords = 128;

struct alignas(64) Argon2Block {
  std::uint64_t Words[kArgon2BlockWords];
};

// next = G(previous, reference), or next ^= G(previous, reference) when
// `accumulate` (every pass after the first). next may not alias the inputs.
using Argon2Compress = void (*)(const Argon2Block& previous, const Argon2Block& reference, Argon2Block& next,
                                bool accumulate) noexcept;

void Argon2CompressPortable(const Argon2Block& previous, const Argon2Block& reference, Argon2Block& next,
                            bool accumulate) noexcept;
#if defined(__x86_64__)
void Argon2CompressAvx2(const Argon2Block& previous, const Argon2Block& reference, Argon2Block& next,
                        bool accumulate) noexcept;
#endif

enum class Argon2Kernel { Fastest, Portable };

// The kernel derivations use: AVX2 where the processor has it.
Argon2Compress SelectedArgon2Compress() noexcept;

// Seam for tests: Portable makes every derivation from now on use the
// portable kernel. Returns the choice before.
Argon2Kernel ExchangeArgon2Kernel(Argon2Kernel kernel) noexcept;

}  // namespace Vorlane
