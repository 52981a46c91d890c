// libFuzzer target holding our Argon2id, with each kernel, to the reference
// library on small random costs and inputs.
#include <cstdio>
#include <cstdlib>

#include "../tests/crypto/Argon2DifferentialBody.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string difference = Argon2Differential::RunInput(std::span<const std::uint8_t>(data, size));
  if (!difference.empty()) {
    std::fprintf(stderr, "%s\n", difference.c_str());
    std::abort();
  }
  return 0;
}
