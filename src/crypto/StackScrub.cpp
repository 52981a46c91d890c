#include "crypto/StackScrub.h"

#include <cstdint>

namespace Vorlane {
namespace {

// A key a library just produced is still in vector registers after it
// returns (glibc's memcpy carries it through them), and the first call into
// a shared library whose address is not yet bound saves every register onto
// the stack, as a signal does. So the registers are cleared first, and the
// area below is then zeroed with plain stores that call nothing.
#if defined(__x86_64__)
struct VectorRegisters {
  bool Avx;
  bool Avx512;
};

// Read once at start-up, so that the scrub itself needs no call.
const VectorRegisters kRegisters = [] {
  __builtin_cpu_init();
  return VectorRegisters{__builtin_cpu_supports("avx") != 0, __builtin_cpu_supports("avx512f") != 0};
}();
#endif

void ClearVectorRegisters() noexcept {
#if defined(__x86_64__)
  __asm__ __volatile__(
      "pxor %%xmm0, %%xmm0\n\tpxor %%xmm1, %%xmm1\n\tpxor %%xmm2, %%xmm2\n\tpxor %%xmm3, %%xmm3\n\t"
      "pxor %%xmm4, %%xmm4\n\tpxor %%xmm5, %%xmm5\n\tpxor %%xmm6, %%xmm6\n\tpxor %%xmm7, %%xmm7\n\t"
      "pxor %%xmm8, %%xmm8\n\tpxor %%xmm9, %%xmm9\n\tpxor %%xmm10, %%xmm10\n\tpxor %%xmm11, %%xmm11\n\t"
      "pxor %%xmm12, %%xmm12\n\tpxor %%xmm13, %%xmm13\n\tpxor %%xmm14, %%xmm14\n\tpxor %%xmm15, %%xmm15"
      :
      :
      : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10", "xmm11", "xmm12",
        "xmm13", "xmm14", "xmm15");
  // SSE instructions leave the upper halves of the AVX registers alone.
  if (kRegisters.Avx) __asm__ __volatile__("vzeroall");
  // Registers 16-31 exist only with AVX-512, and glibc's string functions
  // use them exactly because vzeroall does not touch them.
  if (kRegisters.Avx512)
    __asm__ __volatile__(
        "vpxord %zmm16, %zmm16, %zmm16\n\tvpxord %zmm17, %zmm17, %zmm17\n\t"
        "vpxord %zmm18, %zmm18, %zmm18\n\tvpxord %zmm19, %zmm19, %zmm19\n\t"
        "vpxord %zmm20, %zmm20, %zmm20\n\tvpxord %zmm21, %zmm21, %zmm21\n\t"
        "vpxord %zmm22, %zmm22, %zmm22\n\tvpxord %zmm23, %zmm23, %zmm23\n\t"
        "vpxord %zmm24, %zmm24, %zmm24\n\tvpxord %zmm25, %zmm25, %zmm25\n\t"
        "vpxord %zmm26, %zmm26, %zmm26\n\tvpxord %zmm27, %zmm27, %zmm27\n\t"
        "vpxord %zmm28, %zmm28, %zmm28\n\tvpxord %zmm29, %zmm29, %zmm29\n\t"
        "vpxord %zmm30, %zmm30, %zmm30\n\tvpxord %zmm31, %zmm31, %zmm31");
#endif
}

}  // namespace

// Never inlined, so its frame, and the area in it, lies below the caller's.
__attribute__((noinline)) void ScrubStackBelow() noexcept {
  ClearVectorRegisters();
  std::uint64_t area[kStackScrubBytes / sizeof(std::uint64_t)];
  // Volatile stores: the optimiser may neither drop the zeroing of a buffer
  // about to die nor turn it into a call to memset.
  volatile std::uint64_t* cell = area;
  for (std::size_t i = 0; i < kStackScrubBytes / sizeof(std::uint64_t); ++i) cell[i] = 0;
  // Keeps the call from being turned into a jump that reuses the frame.
  __asm__ __volatile__("" : : "r"(area) : "memory");
}

}  // namespace Vorlane
