// Unlocking a vault should be faster than the reference library left to
// itself: the derivation's memory comes from a huge-page arena, where the
// library's own malloc faults in a small page at a time. These benchmarks set
// a full open of a default-cost vault (decrypt plus loading the contents)
// beside a bare argon2id_hash_raw call with the library's default allocator
// and the same costs; the paired one reports open/bare as "ratio" (target:
// at most 0.6 where the kernel offers transparent huge pages).
#include <argon2.h>
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "BenchSupport.h"
#include "platform/SecureBuffer.h"
#include "totp/TotpEntry.h"
#include "vault/AppState.h"
#include "vault/EncryptionEngine.h"
#include "vault/VaultContents.h"

namespace {

constexpr std::u16string_view kPassword = u"correct horse battery staple";

// A vault of 200 entries written once with the default costs.
const Vorlane::SecureBytes& DefaultVault() {
  static const Vorlane::SecureBytes image = [] {
    std::vector<TotpEntry> entries;
    for (int i = 0; i < 200; ++i) {
      Vorlane::SecureBytes secret(20);
      for (std::size_t b = 0; b < secret.size(); ++b) secret[b] = static_cast<std::uint8_t>(i + b);
      entries.emplace_back(u"Account " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)), u"Issuer",
                           u"user@example.com", MakeSecret(std::move(secret)), 6, 30, TotpAlgorithm::Sha1, u"");
    }
    Vorlane::SecureBytes contents = Program::WriteVaultContents({u"Bench", false, false, true, 8, entries});
    return EncryptionEngine::Encrypt(contents.view(), kPassword, {});
  }();
  return image;
}

void OpenVault() {
  Program::s_vaultPath = u"/bench/bench.vault";
  Vorlane::SecureBytes contents = EncryptionEngine::Decrypt(DefaultVault().view(), kPassword, {});
  Program::LoadVaultPlaintext(contents.view());
  Program::UnloadVault();
}

void BareArgon2id() {
  const EncryptionEngine::Argon2Costs costs = EncryptionEngine::kDefaultCosts;
  const std::string password = "correct horse battery staple";
  std::uint8_t salt[32] = {1};
  std::uint8_t key[32];
  argon2id_hash_raw(static_cast<std::uint32_t>(costs.Iterations), static_cast<std::uint32_t>(costs.MemoryKiB),
                    static_cast<std::uint32_t>(costs.Parallelism), password.data(), password.size(), salt, sizeof salt,
                    key, sizeof key);
  benchmark::DoNotOptimize(key);
}

void BM_OpenDefaultVault(benchmark::State& state) {
  DefaultVault();
  for (auto _ : state) OpenVault();
}
BENCHMARK(BM_OpenDefaultVault)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_BareArgon2id(benchmark::State& state) {
  for (auto _ : state) BareArgon2id();
}
BENCHMARK(BM_BareArgon2id)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_OpenVersusBareArgon2id(benchmark::State& state) {
  DefaultVault();
  const Bench::PairedSeconds total = Bench::Alternate(state, OpenVault, BareArgon2id, [] {});
  state.counters["ratio"] = total.Measured / total.Reference;
}
BENCHMARK(BM_OpenVersusBareArgon2id)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(8)
    ->Apply(Bench::AddMinMax);

}  // namespace
