#pragma once
#include <chrono>

namespace Vorlane {

// UTC time and blocking sleeps, behind an interface so that tests run on a
// virtual clock and never wait in real time.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::chrono::system_clock::time_point UtcNow() = 0;
  virtual void Sleep(int milliseconds) = 0;
};

}  // namespace Vorlane
