#pragma once
// What the paired benchmarks share: repeated runs (--benchmark_repetitions=N)
// report the fastest and slowest repetition beside Google Benchmark's mean,
// median and deviation, and two sides are timed in turns under one load.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace Bench {

// The calling thread's CPU time, so that other load on the machine does not
// count in a side's figure.
inline std::chrono::nanoseconds ThreadCpuTime() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

inline void AddMinMax(benchmark::internal::Benchmark* b) {
  b->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
  b->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });
}

struct PairedSeconds {
  double Measured = 0;
  double Reference = 0;
};

// Times `measured` and `reference` once each per iteration, which goes
// first swapping every time so that neither always meets a warm or cold
// heap; the iteration time is the measured side's. `reset`, untimed, undoes
// what `measured` did, so that no iteration pays for the one before.
// `pause`, untimed, comes before every timed call: a cold start there lets
// the machine take back what the call before had warmed.
template <class Measured, class Reference, class Reset>
PairedSeconds Alternate(benchmark::State& state, Measured measured, Reference reference, Reset reset,
                        std::chrono::milliseconds pause = std::chrono::milliseconds(0)) {
  using Clock = std::chrono::steady_clock;
  auto timed = [pause](auto&& run) {
    if (pause.count() > 0) std::this_thread::sleep_for(pause);
    const auto start = Clock::now();
    run();
    return std::chrono::duration<double>(Clock::now() - start).count();
  };
  PairedSeconds total;
  bool measuredFirst = true;
  for (auto _ : state) {
    double seconds = 0;
    if (measuredFirst) {
      seconds = timed(measured);
      total.Reference += timed(reference);
    } else {
      total.Reference += timed(reference);
      seconds = timed(measured);
    }
    reset();
    measuredFirst = !measuredFirst;
    total.Measured += seconds;
    state.SetIterationTime(seconds);
  }
  return total;
}

// A user meets a derivation cold: its 256 MiB have not been touched for a
// while, so the kernel must find and zero fresh pages (and, in a virtual
// machine, the host must back them). Calls back to back would reuse the
// pages the last one just gave back.
inline constexpr std::chrono::milliseconds kColdPause{4000};

}  // namespace Bench
