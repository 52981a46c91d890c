/*
 * Chooses between the AVX2 and portable Argon2 compression kernels. The processor check runs once,
 * on the first call, while the atomic override is read on every call, so ExchangeArgon2Kernel
 * affects later selections.
 */
#include <atomic>

#include "crypto/Argon2Block.h"

namespace Vorlane {
namespace {

std::atomic<Argon2Kernel> g_kernel{Argon2Kernel::Fastest};

bool HasAvx2() noexcept {
#if defined(__x86_64__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
#else
  return false;
#endif
}

}  // namespace

Argon2Compress SelectedArgon2Compress() noexcept {
#if defined(__x86_64__)
  static const bool avx2 = HasAvx2();
  if (avx2 && g_kernel.load() == Argon2Kernel::Fastest) return &Argon2CompressAvx2;
#endif
  return &Argon2CompressPortable;
}

Argon2Kernel ExchangeArgon2Kernel(Argon2Kernel kernel) noexcept { return g_kernel.exchange(kernel); }

}  // namespace Vorlane
