#pragma once
// Repeated runs (--benchmark_repetitions=N) report the fastest and slowest
// repetition beside Google Benchmark's mean, median and deviation.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace Bench {

inline void AddMinMax(benchmark::internal::Benchmark* b) {
  b->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
  b->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });
}

}  // namespace Bench
