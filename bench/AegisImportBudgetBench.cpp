// How long an encrypted Aegis backup keeps the import busy before it is
// answered, from the file's text to the error, against a real Aegis backup
// opened with a wrong password. The hostile backups: 64 password slots,
// each at N = 2^20, r = 4, p = 16 (256 times the work Aegis gives a slot);
// 131072 slots at N = 2, r = 1, p = 16 (35 MiB); 235635 slots at N = 2,
// r = 1, p = 1 (62 MiB, near the 64 MiB a backup may be). Each must be
// answered within 20 times the real one's time: see the ratio counter
// (hostile over real, both timed in turns in one run).
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "BenchSupport.h"
#include "aegis/AegisBackupOpener.h"
#include "aegis/Json.h"
#include "platform/Errors.h"

namespace {

std::string ReadFixture(const char* name) {
  std::ifstream in(std::string(VORLANE_AEGIS_FIXTURES_DIR) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Hostile {
  int slots;
  const char* n;
  const char* r;
  const char* p;
};
constexpr Hostile kHostile[] = {{64, "1048576", "4", "16"}, {131072, "2", "1", "16"}, {235635, "2", "1", "1"}};

// Written without white space, as Aegis writes its backups.
std::string HostileBackup(const Hostile& hostile) {
  const std::string slot = "{\"type\":1,\"uuid\":\"x\",\"key\":\"" + std::string(64, 'a') +
                           "\",\"key_params\":{\"nonce\":\"" + std::string(24, 'b') + "\",\"tag\":\"" +
                           std::string(32, 'c') + "\"},\"n\":" + hostile.n + ",\"r\":" + hostile.r +
                           ",\"p\":" + hostile.p + ",\"salt\":\"" + std::string(64, 'd') + "\"}";
  std::string json = "{\"version\":1,\"header\":{\"slots\":[";
  json.reserve(slot.size() * static_cast<std::size_t>(hostile.slots + 1));
  for (int i = 0; i < hostile.slots; ++i) {
    if (i != 0) json += ",";
    json += slot;
  }
  return json + "],\"params\":{\"nonce\":\"" + std::string(24, 'e') + "\",\"tag\":\"" + std::string(32, 'f') +
         "\"}},\"db\":\"AAAA\"}";
}

// Parses the backup and tries the password, as the import does; true when
// it was answered with an error of either kind.
bool Answered(const std::string& text) {
  constexpr std::u16string_view kWrongPassword = u"not the password";
  try {
    const Program::JsonValue root = Program::ParseJson(text, Program::kLenientJson);
    (void)Program::DecryptAegisDatabase(root, kWrongPassword);
  } catch (const Vorlane::InvalidDataError&) {
    return true;
  } catch (const Vorlane::CryptographicError&) {
    return true;
  }
  return false;
}

void HostileSlotsOverWrongPassword(benchmark::State& state) {
  const Hostile& shape = kHostile[state.range(0)];
  const std::string hostile = HostileBackup(shape);
  const std::string real = ReadFixture("aegis_encrypted.json");
  if (real.empty()) {
    state.SkipWithError("missing fixture aegis_encrypted.json");
    return;
  }
  bool allAnswered = true;
  const Bench::PairedSeconds seconds = Bench::Alternate(
      state, [&] { allAnswered = Answered(hostile) && allAnswered; },
      [&] { allAnswered = Answered(real) && allAnswered; }, [] {});
  if (!allAnswered) state.SkipWithError("a backup was not answered with an error");
  state.counters["ratio"] = seconds.Measured / seconds.Reference;
  state.counters["hostile_ms"] = seconds.Measured * 1e3 / static_cast<double>(state.iterations());
  state.counters["real_wrong_password_ms"] = seconds.Reference * 1e3 / static_cast<double>(state.iterations());
  state.counters["slots"] = shape.slots;
  state.counters["MiB"] = static_cast<double>(hostile.size()) / (1 << 20);
}
BENCHMARK(HostileSlotsOverWrongPassword)
    ->DenseRange(0, 2)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

}  // namespace
