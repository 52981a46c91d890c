// One repaint pass of the TOTP screen (each row's code, text and row write
// into the screen model) against a bare loop that only computes the same
// number of codes from prepared HMAC keys. With every row visible (a window
// as tall as the list, so rows past buffer row 32767 are written too) the
// pass may cost at most 1.5 times the bare codes at 1000 and 100000 entries:
// see RepaintOverPreparedCodes' ratio counter. Its second argument is the
// clock's step per pass: 1 second as on the screen, where a key makes a new
// code once a period, or 30 seconds, where every pass makes every code anew.
// TotpRepaintPass shows the pass the screen really makes: a 25-row window
// over a list of 20 to 100000 entries.
//
// IdleScreenTerminalBytes measures what the terminal renderer sends per
// second for an idle screen of 20 entries: one repaint per second and 19
// polling passes that change nothing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "kit/ScriptedConsole.h"
#include "crypto/Random.h"
#include "platform/TerminalRenderer.h"
#include "screens/TotpScreenDrawing.h"
#include "screens/TotpScreenRepaint.h"
#include "totp/TotpPreparedKey.h"
#include "vault/AppState.h"

namespace {

constexpr std::int64_t kStartSecond = 1700000000;

std::vector<Program::TotpEntry> MakeEntries(std::int64_t count) {
  std::vector<Program::TotpEntry> entries;
  entries.reserve(static_cast<std::size_t>(count));
  for (std::int64_t i = 0; i < count; ++i) {
    Vorlane::SecureBytes secret(20);
    Vorlane::RandomBytes(std::span<std::uint8_t>(secret.data(), secret.size()));
    entries.emplace_back(u"Account " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)), u"Issuer", u"me",
                         Program::MakeSecret(std::move(secret)), 6, 30, Program::TotpAlgorithm::Sha1, u"");
  }
  return entries;
}

// The open vault of the benchmark, drawn on a scripted console.
struct Screen {
  Screen(std::int64_t count, int height) : platform(80, height) {
    Program::s_entries = MakeEntries(count);
    Program::s_hideCodes = false;
    rows = Program::DrawTotpScreen();
  }
  ~Screen() { Program::ClearEntriesSecurely(); }

  // Every row of the list in the window, however long the list.
  static Screen AllVisible(std::int64_t count) { return Screen(count, static_cast<int>(count) + 30); }

  void Repaint(std::int64_t second) {
    Program::RepaintTotpRows(rows, second, std::nullopt, Program::RowsAroundWindow());
  }

  Vorlane::ScriptedPlatform platform;
  std::vector<std::int32_t> rows;
};

// The codes alone, each from its entry's key prepared once: what a pass
// cannot do without. Each call moves on by a whole period, so that every
// code is made anew rather than taken from the key's last one.
struct PreparedCodes {
  PreparedCodes() {
    for (const Program::TotpEntry& entry : Program::s_entries)
      keys.push_back(std::make_unique<Totp::PreparedKey>(entry.SecretBytes()->view(), entry.Algorithm()));
    codes.resize(keys.size());
  }
  void Make(std::int64_t second) {
    for (std::size_t i = 0; i < keys.size(); ++i) codes[i] = keys[i]->Code(second * 30, 6, 30);
    benchmark::DoNotOptimize(codes.data());
  }
  std::vector<std::unique_ptr<Totp::PreparedKey>> keys;
  std::vector<std::u16string> codes;
};

void TotpRepaintPass(benchmark::State& state) {
  Screen screen(state.range(0), 25);
  std::int64_t second = kStartSecond;
  for (auto _ : state) screen.Repaint(++second);
}
BENCHMARK(TotpRepaintPass)->Arg(20)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Both side by side in each iteration, in alternating order, so the ratio
// comes from one run on one machine state.
void RepaintOverPreparedCodes(benchmark::State& state) {
  Screen screen = Screen::AllVisible(state.range(0));
  PreparedCodes bare;
  std::int64_t second = kStartSecond;
  screen.Repaint(second);  // every key prepared, as after the screen's first pass
  std::chrono::nanoseconds repaint{0};
  std::chrono::nanoseconds codes{0};
  bool repaintFirst = true;
  for (auto _ : state) {
    second += state.range(1);
    for (int half = 0; half < 2; ++half) {
      const auto start = Bench::ThreadCpuTime();
      if ((half == 0) == repaintFirst) {
        screen.Repaint(second);
        repaint += Bench::ThreadCpuTime() - start;
      } else {
        bare.Make(second);
        codes += Bench::ThreadCpuTime() - start;
      }
    }
    repaintFirst = !repaintFirst;
  }
  state.counters["ratio"] = static_cast<double>(repaint.count()) / static_cast<double>(codes.count());
  state.counters["repaint_us"] = static_cast<double>(repaint.count()) / 1e3 / static_cast<double>(state.iterations());
  state.counters["codes_us"] = static_cast<double>(codes.count()) / 1e3 / static_cast<double>(state.iterations());
}
BENCHMARK(RepaintOverPreparedCodes)
    ->ArgsProduct({{1000, 100000}, {1, 30}})
    ->MinTime(3.0)->Unit(benchmark::kMillisecond);

// Bytes the terminal receives per second for an idle screen of 20 entries:
// one repaint each second, then the polling passes' flushes, which must send
// nothing. Arg 1 also shows the countdown (every row changes every second).
void IdleScreenTerminalBytes(benchmark::State& state) {
  Program::s_showCountdown = state.range(0) != 0;
  Screen screen(20, 40);  // a window tall enough to show every row
  Vorlane::TerminalRenderer renderer;
  const Vorlane::ScreenModel& model = screen.platform.console.Model();
  screen.platform.console.SetCursorVisible(false);
  std::size_t bytes = 0;
  std::size_t idleBytes = 0;
  std::int64_t seconds = 0;
  std::int64_t second = kStartSecond;
  screen.Repaint(second);
  benchmark::DoNotOptimize(renderer.Render(model));  // the first full frame is not idle traffic
  for (auto _ : state) {
    screen.Repaint(++second);
    bytes += renderer.Render(model).size();
    for (int pass = 1; pass < 20; ++pass) idleBytes += renderer.Render(model).size();
    ++seconds;
  }
  state.counters["bytes_per_second"] = static_cast<double>(bytes + idleBytes) / static_cast<double>(seconds);
  state.counters["idle_pass_bytes"] = static_cast<double>(idleBytes);
  Program::s_showCountdown = false;
}
BENCHMARK(IdleScreenTerminalBytes)->Arg(0)->Arg(1)->Iterations(300);

}  // namespace
