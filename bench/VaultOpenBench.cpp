// Unlocking a vault should be faster than the reference library left to
// itself: the derivation's memory comes from a huge-page arena, where the
// library's own malloc faults in a small page at a time. These benchmarks set
// a full open of a default-cost vault (decrypt plus loading the contents)
// beside a bare argon2id_hash_raw call with the library's default allocator
// and the same costs; the paired one reports open/bare as "ratio" (target:
// at most 0.6 where the kernel offers transparent huge pages). The Cold
// pairs pause before every call on both sides, as a user's unlock and save
// meet their memory; the others measure the computation alone.
// bench/cold_unlock.py measures the unlock end to end, Enter to first code.
#include <argon2.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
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
    std::vector<Program::TotpEntry> entries;
    for (int i = 0; i < 200; ++i) {
      Vorlane::SecureBytes secret(20);
      for (std::size_t b = 0; b < secret.size(); ++b) secret[b] = static_cast<std::uint8_t>(i + b);
      entries.emplace_back(u"Account " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)), u"Issuer",
                           u"user@example.com", Program::MakeSecret(std::move(secret)), 6, 30, Program::TotpAlgorithm::Sha1, u"");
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

void DeriveDefaultKey() {
  const EncryptionEngine::Argon2Costs costs = EncryptionEngine::kDefaultCosts;
  const std::uint8_t salt[32] = {1};
  const Vorlane::SecureBytes key =
      EncryptionEngine::DeriveKey(kPassword, {}, salt, costs.MemoryKiB, costs.Iterations, costs.Parallelism);
  benchmark::DoNotOptimize(key.data());
}

// Processor time of the whole process (every thread), user and system.
struct CpuSeconds {
  double User = 0;
  double System = 0;
};

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; }

template <class Run>
auto CountingCpu(CpuSeconds& total, Run run) {
  return [&total, run] {
    rusage before{};
    rusage after{};
    getrusage(RUSAGE_SELF, &before);
    run();
    getrusage(RUSAGE_SELF, &after);
    total.User += Seconds(after.ru_utime) - Seconds(before.ru_utime);
    total.System += Seconds(after.ru_stime) - Seconds(before.ru_stime);
  };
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

void BM_ColdOpenVersusBareArgon2id(benchmark::State& state) {
  DefaultVault();
  const Bench::PairedSeconds total = Bench::Alternate(state, OpenVault, BareArgon2id, [] {}, Bench::kColdPause);
  state.counters["ratio"] = total.Measured / total.Reference;
}
BENCHMARK(BM_ColdOpenVersusBareArgon2id)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(6)
    ->Apply(Bench::AddMinMax);

// A save derives its key afresh, as an unlock does.
void SaveDefaultVault() {
  static const Vorlane::SecureBytes contents = [] {
    Vorlane::SecureBytes plain = EncryptionEngine::Decrypt(DefaultVault().view(), kPassword, {});
    return plain;
  }();
  benchmark::DoNotOptimize(EncryptionEngine::Encrypt(contents.view(), kPassword, {}).data());
}

void BM_ColdSaveVersusBareArgon2id(benchmark::State& state) {
  DefaultVault();
  SaveDefaultVault();
  const Bench::PairedSeconds total = Bench::Alternate(state, SaveDefaultVault, BareArgon2id, [] {}, Bench::kColdPause);
  state.counters["ratio"] = total.Measured / total.Reference;
}
BENCHMARK(BM_ColdSaveVersusBareArgon2id)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(6)
    ->Apply(Bench::AddMinMax);

// The derivation alone beside the same bare call, with both sides' wall,
// user and system seconds per call.
void DeriveVersusBareArgon2id(benchmark::State& state, std::chrono::milliseconds pause) {
  CpuSeconds ours;
  CpuSeconds bare;
  const Bench::PairedSeconds total =
      Bench::Alternate(state, CountingCpu(ours, DeriveDefaultKey), CountingCpu(bare, BareArgon2id), [] {}, pause);
  const auto calls = static_cast<double>(state.iterations());
  state.counters["ratio"] = total.Measured / total.Reference;
  state.counters["wall"] = total.Measured / calls;
  state.counters["user"] = ours.User / calls;
  state.counters["sys"] = ours.System / calls;
  state.counters["bare_wall"] = total.Reference / calls;
  state.counters["bare_user"] = bare.User / calls;
  state.counters["bare_sys"] = bare.System / calls;
}
void BM_DeriveVersusBareArgon2id(benchmark::State& state) { DeriveVersusBareArgon2id(state, {}); }
BENCHMARK(BM_DeriveVersusBareArgon2id)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(8)
    ->Apply(Bench::AddMinMax);

void BM_ColdDeriveVersusBareArgon2id(benchmark::State& state) { DeriveVersusBareArgon2id(state, Bench::kColdPause); }
BENCHMARK(BM_ColdDeriveVersusBareArgon2id)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(6)
    ->Apply(Bench::AddMinMax);

}  // namespace
