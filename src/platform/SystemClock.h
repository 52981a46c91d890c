#pragma once
#include "platform/Clock.h"

namespace Vorlane {

class Console;

// The real clock. Before it sleeps it flushes the console, so whatever was
// drawn before a pause (a status message, an animation frame) is on the
// screen during the pause; a resize or resume during the sleep is drawn at
// once too.
class SystemClock : public Clock {
 public:
  explicit SystemClock(Console* console = nullptr) : console_(console) {}
  std::chrono::system_clock::time_point UtcNow() override;
  void Sleep(int milliseconds) override;

 private:
  void FlushQuietly();
  Console* console_;
};

}  // namespace Vorlane
