#include "platform/SystemClock.h"

#include <time.h>

#include <cerrno>

#include "platform/Console.h"

namespace Vorlane {

std::chrono::system_clock::time_point SystemClock::UtcNow() { return std::chrono::system_clock::now(); }

void SystemClock::FlushQuietly() {
  if (console_ == nullptr) return;
  try {
    console_->Flush();
  } catch (const ConsoleError&) {
    // The pause still happens; the next drawing call reports the terminal's failure.
  }
}

void SystemClock::Sleep(int milliseconds) {
  FlushQuietly();
  if (milliseconds <= 0) return;
  timespec remaining{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
  while (::nanosleep(&remaining, &remaining) != 0 && errno == EINTR) FlushQuietly();
}

}  // namespace Vorlane
