// Reading a plaintext Aegis backup of 100000 entries (ParseJson over the
// file's bytes handed to it, then ReadAegisEntries, and the wiping of both
// when they go, as an import does) against RapidJSON's bare SAX pass
// over the same bytes with a handler that does nothing: the fastest any
// reader of this text can be. Both run side by side in each iteration, in
// alternating order; the ratio counter may be at most 3.
#include <benchmark/benchmark.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "AegisBackupSupport.h"
#include "BenchSupport.h"
#include "aegis/AegisImportEntries.h"
#include "aegis/Json.h"

namespace {

// As the import does: the file's bytes are handed to the parser.
void ReadBackup(Vorlane::SecureBytes file) {
  const Program::JsonValue root = Program::ParseJson(std::move(file), Program::kLenientJson);
  Program::AegisImportBatch batch = Program::ReadAegisEntries(*root.Find("db"));
  benchmark::DoNotOptimize(batch.ready.data());
  Program::ZeroSecrets(batch.ready);
}

void BareSaxPass(const Vorlane::SecureBytes& backup) {
  rapidjson::MemoryStream stream(reinterpret_cast<const char*>(backup.data()), backup.size());
  rapidjson::BaseReaderHandler<> handler;
  rapidjson::Reader reader;
  const rapidjson::ParseResult result = reader.Parse(stream, handler);
  benchmark::DoNotOptimize(result);
}

void AegisReadOverBareSax(benchmark::State& state) {
  const Vorlane::SecureBytes backup = Bench::MakePlaintextBackup(state.range(0));
  std::chrono::nanoseconds ours{0};
  std::chrono::nanoseconds bare{0};
  bool oursFirst = true;
  for (auto _ : state) {
    for (int half = 0; half < 2; ++half) {
      if ((half == 0) == oursFirst) {
        Vorlane::SecureBytes file = backup.Clone();  // what reading the file gives
        const auto start = Bench::ThreadCpuTime();
        ReadBackup(std::move(file));
        ours += Bench::ThreadCpuTime() - start;
      } else {
        const auto start = Bench::ThreadCpuTime();
        BareSaxPass(backup);
        bare += Bench::ThreadCpuTime() - start;
      }
    }
    oursFirst = !oursFirst;
  }
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["ratio"] = static_cast<double>(ours.count()) / static_cast<double>(bare.count());
  state.counters["read_ms"] = static_cast<double>(ours.count()) / 1e6 / iterations;
  state.counters["sax_ms"] = static_cast<double>(bare.count()) / 1e6 / iterations;
  state.counters["MB"] = static_cast<double>(backup.size()) / 1e6;
}
BENCHMARK(AegisReadOverBareSax)->Arg(100000)->Iterations(6)->Unit(benchmark::kMillisecond);

}  // namespace
