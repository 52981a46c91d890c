#pragma once
// A clock for tests: time stands still until something sleeps (or the test
// moves it), so screens that pause or poll run instantly and repeatably.
#include <chrono>
#include <vector>

#include "platform/Clock.h"

namespace Vorlane {

class VirtualClock : public Clock {
 public:
  using TimePoint = std::chrono::system_clock::time_point;

  // 2023-11-14 22:13:20 UTC (Unix 1700000000): a fixed, whole-second start.
  static TimePoint DefaultStart();
  static TimePoint FromUnixSeconds(long long seconds);

  explicit VirtualClock(TimePoint start = DefaultStart()) : now_(start) {}

  TimePoint UtcNow() override { return now_; }
  // Advances the time by the sleep (a negative sleep counts as 0) and records it.
  void Sleep(int milliseconds) override;

  void SetNow(TimePoint now) { now_ = now; }
  void Advance(std::chrono::milliseconds by) { now_ += by; }
  // Never moves the time backwards.
  void AdvanceTo(TimePoint when);

  long long UnixSeconds() const;
  // Every Sleep() call's argument, in order.
  const std::vector<int>& Sleeps() const { return sleeps_; }
  std::chrono::milliseconds TotalSlept() const { return totalSlept_; }

 private:
  TimePoint now_;
  std::vector<int> sleeps_;
  std::chrono::milliseconds totalSlept_{0};
};

}  // namespace Vorlane
