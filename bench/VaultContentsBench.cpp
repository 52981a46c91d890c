// Opening and saving a large vault should cost one Argon2id run and little
// else. The "WithoutDerivation" benchmarks time everything an open or a save
// does besides the derivation (AES-GCM and the contents reader or writer) at
// 1,000 to 100,000 entries, with the fitted complexity; the paired ones set
// a whole open or save of 100,000 entries beside one derivation at the same
// costs, alternating the two, and report the difference as "extra_s"
// (target: at most 0.1 s each).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "platform/SecureBuffer.h"
#include "platform/Utf16.h"
#include "totp/TotpEntry.h"
#include "vault/AppState.h"
#include "vault/EncryptionEngine.h"
#include "vault/VaultContents.h"

namespace {

constexpr std::u16string_view kPassword = u"correct horse battery staple";
constexpr int kLargest = 100000;

// Entries as people have them: a name, an issuer and an account of typical
// lengths, a 20-byte secret, and a note on every tenth.
std::vector<Program::TotpEntry> MakeEntries(int count) {
  std::vector<Program::TotpEntry> entries;
  entries.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    Vorlane::SecureBytes secret(20);
    for (std::size_t b = 0; b < secret.size(); ++b) secret[b] = static_cast<std::uint8_t>(i * 7 + static_cast<int>(b));
    const std::u16string number = Vorlane::ToU16(i);
    entries.emplace_back(u"Account " + number, u"Issuer " + number.substr(0, 2), u"user" + number + u"@example.com",
                         Program::MakeSecret(std::move(secret)), 6, 30, Program::TotpAlgorithm::Sha1,
                         i % 10 == 0 ? u"Recovery codes are in the safe, envelope " + number : u"");
  }
  return entries;
}

Vorlane::SecureBytes Contents(int count) {
  const std::vector<Program::TotpEntry> entries = MakeEntries(count);
  return Program::WriteVaultContents({u"Bench", false, false, true, 8, entries});
}

const std::vector<std::uint8_t>& FixedKey() {
  static const std::vector<std::uint8_t> key(32, 0x42);
  return key;
}

// A vault image as a save writes it, with the key its derivation gives:
// an open of it can be timed without the derivation and nothing else.
struct KeyedImage {
  Vorlane::SecureBytes Image;
  Vorlane::SecureBytes Key;
};

KeyedImage MakeKeyedImage(int count) {
  KeyedImage vault{EncryptionEngine::Encrypt(Contents(count).view(), kPassword, {}), {}};
  const EncryptionEngine::ParsedHeader parsed = EncryptionEngine::ParseHeader(vault.Image.view(), {});
  vault.Key = EncryptionEngine::DeriveKey(kPassword, {}, parsed.Salt, parsed.Costs.MemoryKiB, parsed.Costs.Iterations,
                                          parsed.Costs.Parallelism);
  return vault;
}

// Everything Decrypt and the load do after the derivation.
void OpenWithoutDerivation(const KeyedImage& vault) {
  const EncryptionEngine::ParsedHeader parsed = EncryptionEngine::ParseHeader(vault.Image.view(), {});
  const Vorlane::SecureBytes contents = EncryptionEngine::DecryptContents(parsed, vault.Key.view());
  Program::LoadVaultPlaintext(contents.view());
}

// Everything Encrypt does after its derivation, and the contents it seals.
Vorlane::SecureBytes SaveWithoutDerivation() {
  const Vorlane::SecureBytes contents = Program::BuildVaultPlaintext();
  static const std::vector<std::uint8_t> nonce(12, 1);
  static const Vorlane::SecureBytes header = EncryptionEngine::CreateCurrentHeader(
      false, EncryptionEngine::kDefaultCosts.MemoryKiB, EncryptionEngine::kDefaultCosts.Iterations,
      EncryptionEngine::kDefaultCosts.Parallelism, std::vector<std::uint8_t>(32, 9), nonce);
  return EncryptionEngine::EncryptContents(contents.view(), FixedKey(), header.view(), nonce);
}

void BM_OpenWithoutDerivation(benchmark::State& state) {
  const KeyedImage vault = MakeKeyedImage(static_cast<int>(state.range(0)));
  Program::s_vaultPath = u"/bench/bench.vault";
  for (auto _ : state) {
    OpenWithoutDerivation(vault);
    state.PauseTiming();
    Program::ClearEntriesSecurely();
    // The freed entries are merged now, not by the next open's first
    // large allocation: an open at start-up finds no such heap.
    malloc_trim(0);
    state.ResumeTiming();
  }
  Program::UnloadVault();
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_OpenWithoutDerivation)
    ->RangeMultiplier(10)
    ->Range(1000, kLargest)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN)
    ->Apply(Bench::AddMinMax);

void BM_SaveWithoutDerivation(benchmark::State& state) {
  Program::s_vaultPath = u"/bench/bench.vault";
  Program::LoadVaultPlaintext(Contents(static_cast<int>(state.range(0))).view());
  for (auto _ : state) benchmark::DoNotOptimize(SaveWithoutDerivation());
  Program::UnloadVault();
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SaveWithoutDerivation)
    ->RangeMultiplier(10)
    ->Range(1000, kLargest)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN)
    ->Apply(Bench::AddMinMax);

// One derivation at the costs every save uses.
void Derivation() {
  const EncryptionEngine::Argon2Costs costs = EncryptionEngine::kDefaultCosts;
  const std::vector<std::uint8_t> salt(32, 9);
  benchmark::DoNotOptimize(
      EncryptionEngine::DeriveKey(kPassword, {}, salt, costs.MemoryKiB, costs.Iterations, costs.Parallelism));
}

// The whole open or save timed in turns with one derivation.
template <class Whole, class Reset>
void VersusDerivation(benchmark::State& state, Whole whole, Reset reset) {
  const Bench::PairedSeconds total = Bench::Alternate(state, whole, Derivation, reset);
  state.counters["extra_s"] = (total.Measured - total.Reference) / static_cast<double>(state.iterations());
  state.counters["ratio"] = total.Measured / total.Reference;
}

const Vorlane::SecureBytes& LargestVault() {
  static const Vorlane::SecureBytes image = [] {
    const Vorlane::SecureBytes contents = Contents(kLargest);
    return EncryptionEngine::Encrypt(contents.view(), kPassword, {});
  }();
  return image;
}

void BM_Open100kVersusDerivation(benchmark::State& state) {
  LargestVault();
  Program::s_vaultPath = u"/bench/bench.vault";
  VersusDerivation(
      state,
      [] {
        Vorlane::SecureBytes contents = EncryptionEngine::Decrypt(LargestVault().view(), kPassword, {});
        Program::LoadVaultPlaintext(contents.view());
      },
      [] {
        Program::ClearEntriesSecurely();
        malloc_trim(0);
      });
  Program::UnloadVault();
}
BENCHMARK(BM_Open100kVersusDerivation)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(6)
    ->Apply(Bench::AddMinMax);

void BM_Save100kVersusDerivation(benchmark::State& state) {
  Program::s_vaultPath = u"/bench/bench.vault";
  Program::LoadVaultPlaintext(Contents(kLargest).view());
  VersusDerivation(
      state,
      [] {
        const Vorlane::SecureBytes contents = Program::BuildVaultPlaintext();
        benchmark::DoNotOptimize(EncryptionEngine::Encrypt(contents.view(), kPassword, {}));
      },
      [] {});
  Program::UnloadVault();
}
BENCHMARK(BM_Save100kVersusDerivation)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(6)
    ->Apply(Bench::AddMinMax);

}  // namespace
