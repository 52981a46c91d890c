// Start-up reads the remembered-vault list before the first screen, so its
// cost must grow with the list's length and stay well under a second at
// 100,000 lines (a list no user reaches, but one a file can hold). Timed:
// reading and parsing a list file of 1,000 to 100,000 absolute paths (with
// repeats, as a list written by hand may have), with the fitted complexity;
// and the same at the largest size with the filter of vaults that still
// exist, which looks at each path once.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "access/RememberedVaults.h"
#include "platform/Utf16.h"
#include "vault/VaultFile.h"

namespace {

constexpr int kLargest = 100000;

struct ListFile {
  explicit ListFile(int lines) {
    // Short lines, so that 100,000 of them fit within the size limit.
    folder = std::filesystem::temp_directory_path() / ("vorlane-bench-list-" + std::to_string(lines));
    std::filesystem::create_directories(folder);
    std::ofstream out(folder / "vault-location.cfg", std::ios::binary);
    for (int i = 0; i < lines; ++i) out << "/v/" << (i % (lines / 2 + 1)) << "\n";
  }
  ~ListFile() { std::filesystem::remove_all(folder); }
  std::u16string Folder() const { return Vorlane::Utf8ToUtf16(folder.string()); }
  std::u16string File() const { return Vorlane::Utf8ToUtf16((folder / "vault-location.cfg").string()); }
  std::filesystem::path folder;
};

void BM_ReadRememberedList(benchmark::State& state) {
  const ListFile list(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(Program::ReadRememberedVaultListFrom(list.Folder(), list.File()));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReadRememberedList)
    ->RangeMultiplier(10)
    ->Range(1000, kLargest)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_RememberedVaultsThatStillExist(benchmark::State& state) {
  const ListFile list(kLargest);
  for (auto _ : state) {
    const Program::RememberedVaultList read = Program::ReadRememberedVaultListFrom(list.Folder(), list.File());
    benchmark::DoNotOptimize(Program::FilterExistingVaults(
        read.paths, [](const std::u16string& path) { return Program::HasVorlaneSignatureSafe(path); }));
  }
}
BENCHMARK(BM_RememberedVaultsThatStillExist)->Unit(benchmark::kMillisecond);

}  // namespace
