// One repaint pass of the TOTP screen (every row's code, text and direct row
// write into the screen model) against a bare loop that only computes the
// same codes with OpenSSL's HMAC. The repaint may cost at most 1.5 times the
// bare codes at 100000 entries: see RepaintOverBareCodes' ratio counter.
// (Rows past buffer row 32767 are written only while inside the window, as
// the row rewrite does everywhere, so at 100000 entries most rows cost their
// code and text but no cell writes.)
//
// IdleScreenTerminalBytes measures what the terminal renderer sends per
// second for an idle screen of 20 entries: one repaint per second and 19
// polling passes that change nothing.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <time.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/ScriptedConsole.h"
#include "platform/Random.h"
#include "platform/TerminalRenderer.h"
#include "screens/TotpScreenLayout.h"
#include "screens/TotpScreenRepaint.h"
#include "vault/AppState.h"

namespace {

constexpr std::int64_t kStartSecond = 1700000000;

std::vector<TotpEntry> MakeEntries(std::int64_t count) {
  std::vector<TotpEntry> entries;
  entries.reserve(static_cast<std::size_t>(count));
  for (std::int64_t i = 0; i < count; ++i) {
    Vorlane::SecureBytes secret(20);
    Vorlane::RandomBytes(std::span<std::uint8_t>(secret.data(), secret.size()));
    entries.emplace_back(u"Account " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)), u"Issuer", u"me",
                         MakeSecret(std::move(secret)), 6, 30, TotpAlgorithm::Sha1, u"");
  }
  return entries;
}

// The open vault of the benchmark, drawn on a scripted console.
struct Screen {
  explicit Screen(std::int64_t count, int height = 25) : platform(80, height) {
    Program::s_entries = MakeEntries(count);
    Program::s_hideCodes = false;
    rows = Program::DrawTotpScreen();
  }
  ~Screen() { Program::ClearEntriesSecurely(); }

  Vorlane::ScriptedPlatform platform;
  std::vector<std::int32_t> rows;
};

// What the repaint's code generation does at its core, and nothing else.
void BareCodes(std::int64_t second, std::vector<std::array<char16_t, 10>>& codes) {
  std::size_t i = 0;
  for (const TotpEntry& entry : Program::s_entries) {
    const std::int64_t counter = second / entry.PeriodSeconds();
    std::array<std::uint8_t, 8> message{};
    for (int b = 0; b < 8; ++b) message[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(counter >> (8 * (7 - b)));
    std::array<std::uint8_t, EVP_MAX_MD_SIZE> mac{};
    unsigned int length = 0;
    const auto& secret = *entry.SecretBytes();
    HMAC(EVP_sha1(), secret.data(), static_cast<int>(secret.size()), message.data(), message.size(), mac.data(),
         &length);
    const std::size_t offset = mac[length - 1] & 0x0Fu;
    std::uint32_t value = ((mac[offset] & 0x7Fu) << 24) | (mac[offset + 1] << 16) | (mac[offset + 2] << 8) | mac[offset + 3];
    value %= 1000000u;
    auto& code = codes[i++];
    for (int d = 5; d >= 0; --d) {
      code[static_cast<std::size_t>(d)] = static_cast<char16_t>(u'0' + value % 10);
      value /= 10;
    }
  }
  benchmark::DoNotOptimize(codes.data());
}

void TotpRepaintPass(benchmark::State& state) {
  Screen screen(state.range(0));
  std::int64_t second = kStartSecond;
  for (auto _ : state) Program::RepaintTotpRows(screen.rows, ++second, std::nullopt);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(TotpRepaintPass)->Arg(10)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BareHmacCodes(benchmark::State& state) {
  Screen screen(state.range(0));
  std::vector<std::array<char16_t, 10>> codes(Program::s_entries.size());
  std::int64_t second = kStartSecond;
  for (auto _ : state) BareCodes(++second, codes);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BareHmacCodes)->Arg(10)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The thread's CPU time, so that other load on the machine does not count.
std::chrono::nanoseconds ThreadCpuTime() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// Both side by side in each iteration, in alternating order, so the ratio
// comes from one run on one machine state.
void RepaintOverBareCodes(benchmark::State& state) {
  Screen screen(state.range(0));
  std::vector<std::array<char16_t, 10>> codes(Program::s_entries.size());
  std::int64_t second = kStartSecond;
  std::chrono::nanoseconds repaint{0};
  std::chrono::nanoseconds bare{0};
  bool repaintFirst = true;
  for (auto _ : state) {
    ++second;
    for (int half = 0; half < 2; ++half) {
      const auto start = ThreadCpuTime();
      if ((half == 0) == repaintFirst) {
        Program::RepaintTotpRows(screen.rows, second, std::nullopt);
        repaint += ThreadCpuTime() - start;
      } else {
        BareCodes(second, codes);
        bare += ThreadCpuTime() - start;
      }
    }
    repaintFirst = !repaintFirst;
  }
  state.counters["ratio"] = static_cast<double>(repaint.count()) / static_cast<double>(bare.count());
}
BENCHMARK(RepaintOverBareCodes)->Arg(10)->Arg(1000)->Arg(100000)->MinTime(3.0)->Unit(benchmark::kMillisecond);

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
  Program::RepaintTotpRows(screen.rows, second, std::nullopt);
  benchmark::DoNotOptimize(renderer.Render(model));  // the first full frame is not idle traffic
  for (auto _ : state) {
    Program::RepaintTotpRows(screen.rows, ++second, std::nullopt);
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
