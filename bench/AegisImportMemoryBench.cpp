// The memory a plaintext Aegis backup takes while the import reads it: the
// process's peak resident memory, from before the file's bytes exist to the
// end of the read (ParseJson over the bytes handed to it, then
// ReadAegisEntries), per MiB of the file. Shapes: 60 MiB of the smallest
// values (refused, as no backup holds so many), 15 MiB of them (the most
// values a document may hold), and a backup of 100000 entries as the export
// writes them. A 60 MiB file must peak under 1 GiB: see peak_MiB.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstring>
#include <fstream>
#include <string>

#include "AegisBackupSupport.h"
#include "aegis/AegisImportEntries.h"
#include "aegis/Json.h"

namespace {

constexpr double kMiB = 1024.0 * 1024.0;

// A line of /proc/self/status, in MiB.
double StatusMiB(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field + ":", 0) == 0) return std::stod(line.substr(field.size() + 1)) / 1024.0;
  return -1;
}

// From here on the peak counts from what is resident now.
bool ResetPeak() {
  std::ofstream clearRefs("/proc/self/clear_refs");
  clearRefs << "5";
  clearRefs.flush();
  return clearRefs.good();
}

// A plaintext backup whose entries are `bytes` of the value 0.
Vorlane::SecureBytes SmallValues(std::size_t bytes) {
  const std::string head =
      "{\"version\":1,\"header\":{\"slots\":null,\"params\":null},\"db\":{\"version\":3,\"entries\":[";
  const std::string tail = "]}}";
  Vorlane::SecureBytes file(bytes);
  std::uint8_t* out = file.data();
  std::memcpy(out, head.data(), head.size());
  std::size_t at = head.size();
  const std::size_t end = bytes - tail.size();
  out[at++] = '0';
  while (at + 2 <= end) {
    out[at++] = ',';
    out[at++] = '0';
  }
  while (at < end) out[at++] = ' ';
  std::memcpy(out + at, tail.data(), tail.size());
  return file;
}

Vorlane::SecureBytes Shape(std::int64_t shape) {
  switch (shape) {
    case 0: return SmallValues(60 << 20);
    case 1: return SmallValues(15 << 20);
    default: return Bench::MakePlaintextBackup(100000);
  }
}

// As the import reads a plaintext backup; false when it was refused.
bool Read(Vorlane::SecureBytes file) {
  try {
    const Program::JsonValue root = Program::ParseJson(std::move(file), Program::kLenientJson);
    Program::AegisImportBatch batch = Program::ReadAegisEntries(*root.Find("db"));
    benchmark::DoNotOptimize(batch.ready.data());
    Program::ZeroSecrets(batch.ready);
    return true;
  } catch (const Program::JsonError&) {
    return false;
  }
}

void AegisImportPeakMemory(benchmark::State& state) {
  double peak = 0;
  double input = 0;
  bool read = false;
  for (auto _ : state) {
    state.PauseTiming();
    ::malloc_trim(0);
    const double start = StatusMiB("VmRSS");
    Vorlane::SecureBytes file = Shape(state.range(0));
    input = static_cast<double>(file.size()) / kMiB;
    ::malloc_trim(0);
    if (!ResetPeak()) {
      state.SkipWithError("cannot reset the peak in /proc/self/clear_refs");
      return;
    }
    state.ResumeTiming();
    read = Read(std::move(file));
    state.PauseTiming();
    peak = StatusMiB("VmHWM") - start;
    state.ResumeTiming();
  }
  state.counters["input_MiB"] = input;
  state.counters["peak_MiB"] = peak;
  state.counters["peak_per_input_MiB"] = peak / input;
  state.counters["read"] = read ? 1 : 0;
}
BENCHMARK(AegisImportPeakMemory)->DenseRange(0, 2)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
