#pragma once
// One differential case from fuzzer bytes: costs, lanes, tag length and the
// four inputs are read from the bytes, and our Argon2id with each kernel is
// held to the reference library (secret and associated data included).
// Shared by the fuzz target and the corpus replay test.
#include <argon2.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "crypto/Argon2Block.h"
#include "crypto/Argon2id.h"

namespace Argon2Differential {

// Reads the bytes front to back; past the end everything is zero.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint8_t Byte() { return at_ < bytes_.size() ? bytes_[at_++] : 0; }
  std::vector<std::uint8_t> Take(std::size_t n) {
    n = std::min(n, bytes_.size() - at_);
    std::vector<std::uint8_t> taken(bytes_.begin() + static_cast<std::ptrdiff_t>(at_),
                                    bytes_.begin() + static_cast<std::ptrdiff_t>(at_ + n));
    at_ += n;
    return taken;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

// What differed, or "" when every kernel agreed with the reference.
inline std::string RunInput(std::span<const std::uint8_t> input) {
  Reader reader(input);
  const std::uint32_t lanes = 1u + reader.Byte() % 8u;
  const std::uint32_t passes = 1u + reader.Byte() % 4u;
  // From the least the lanes allow to a few hundred KiB, whole segments or not:
  // small, so that the fuzzer tries many shapes a second.
  const std::uint32_t memoryKiB = 8u * lanes + (std::uint32_t{reader.Byte()} | std::uint32_t{reader.Byte()} << 8) % 256u;
  const std::size_t tagBytes = 4u + reader.Byte() % 125u;
  const std::size_t secretBytes = reader.Byte() % 65u;
  const std::size_t dataBytes = reader.Byte() % 65u;
  // Salts the reference library takes: 8 bytes and more.
  const std::size_t saltBytes = 8u + reader.Byte() % 57u;
  const std::vector<std::uint8_t> secret = reader.Take(secretBytes);
  const std::vector<std::uint8_t> associatedData = reader.Take(dataBytes);
  const std::vector<std::uint8_t> salt = [&] {
    std::vector<std::uint8_t> bytes = reader.Take(saltBytes);
    bytes.resize(saltBytes, 0x5A);
    return bytes;
  }();
  const std::vector<std::uint8_t> password = reader.Take(SIZE_MAX);

  std::vector<std::uint8_t> expected(tagBytes);
  argon2_context context{};
  context.out = expected.data();
  context.outlen = static_cast<std::uint32_t>(expected.size());
  context.pwd = const_cast<std::uint8_t*>(password.data());
  context.pwdlen = static_cast<std::uint32_t>(password.size());
  context.salt = const_cast<std::uint8_t*>(salt.data());
  context.saltlen = static_cast<std::uint32_t>(salt.size());
  context.secret = secret.empty() ? nullptr : const_cast<std::uint8_t*>(secret.data());
  context.secretlen = static_cast<std::uint32_t>(secret.size());
  context.ad = associatedData.empty() ? nullptr : const_cast<std::uint8_t*>(associatedData.data());
  context.adlen = static_cast<std::uint32_t>(associatedData.size());
  context.t_cost = passes;
  context.m_cost = memoryKiB;
  context.lanes = lanes;
  context.threads = lanes;
  context.version = ARGON2_VERSION_13;
  context.flags = ARGON2_DEFAULT_FLAGS;
  const int reference = argon2_ctx(&context, Argon2_id);
  if (reference != ARGON2_OK) return std::string("the reference library refused: ") + argon2_error_message(reference);

  const std::string costs = "m=" + std::to_string(memoryKiB) + " t=" + std::to_string(passes) +
                            " p=" + std::to_string(lanes) + " tag " + std::to_string(tagBytes);
  const Vorlane::Argon2idParameters parameters{password, salt, secret, associatedData, memoryKiB, passes, lanes};
  std::vector<Vorlane::Argon2Kernel> kernels = {Vorlane::Argon2Kernel::Portable};
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx2")) kernels.push_back(Vorlane::Argon2Kernel::Fastest);
#endif
  for (const Vorlane::Argon2Kernel kernel : kernels) {
    const Vorlane::Argon2Kernel before = Vorlane::ExchangeArgon2Kernel(kernel);
    std::vector<std::uint8_t> tag(tagBytes);
    const Vorlane::Argon2Status status = Vorlane::Argon2id(parameters, tag);
    Vorlane::ExchangeArgon2Kernel(before);
    const char* name = kernel == Vorlane::Argon2Kernel::Portable ? "portable" : "AVX2";
    if (status != Vorlane::Argon2Status::Ok) return std::string(name) + " kernel failed at " + costs;
    if (tag != expected) return std::string(name) + " kernel differs from the reference at " + costs;
  }
  return "";
}

}  // namespace Argon2Differential
