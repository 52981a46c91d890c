// Our scrypt against OpenSSL's at the cost of every Aegis export
// (N = 32768, r = 8, p = 1); compare the two times as a ratio.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <array>
#include <cstdint>

#include "aegis/AegisScrypt.h"

namespace {

const std::array<std::uint8_t, 8> kPassword{'p', 'a', 's', 's', 'w', 'o', 'r', 'd'};
const std::array<std::uint8_t, 32> kSalt{1, 2, 3, 4, 5, 6, 7, 8};

void BM_AegisScrypt(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Program::AegisScrypt(kPassword, kSalt, 32768, 8, 1, 32));
}
BENCHMARK(BM_AegisScrypt)->Unit(benchmark::kMillisecond);

void BM_OpenSslScrypt(benchmark::State& state) {
  std::array<std::uint8_t, 32> key{};
  for (auto _ : state) {
    EVP_PBE_scrypt(reinterpret_cast<const char*>(kPassword.data()), kPassword.size(), kSalt.data(), kSalt.size(),
                   32768, 8, 1, 64 * 1024 * 1024, key.data(), key.size());
    benchmark::DoNotOptimize(key);
  }
}
BENCHMARK(BM_OpenSslScrypt)->Unit(benchmark::kMillisecond);

}  // namespace
