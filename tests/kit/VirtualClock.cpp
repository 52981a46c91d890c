/*
 * Time moves only through Sleep, SetNow, Advance and AdvanceTo; each sleep is both logged and
 * added to a running total.
 */
#include "kit/VirtualClock.h"

#include <algorithm>

namespace Vorlane {

VirtualClock::TimePoint VirtualClock::FromUnixSeconds(long long seconds) {
  return TimePoint(std::chrono::seconds(seconds));
}

VirtualClock::TimePoint VirtualClock::DefaultStart() { return FromUnixSeconds(1700000000); }

void VirtualClock::Sleep(int milliseconds) {
  sleeps_.push_back(milliseconds);
  // The raw argument is already logged above, so Sleeps() keeps a negative value while the time
  // and the total use 0.
  std::chrono::milliseconds by(std::max(0, milliseconds));
  totalSlept_ += by;
  now_ += by;
}

void VirtualClock::AdvanceTo(TimePoint when) { now_ = std::max(now_, when); }

long long VirtualClock::UnixSeconds() const {
  // duration_cast truncates, so 1700000000.9 s reads as 1700000000.
  return std::chrono::duration_cast<std::chrono::seconds>(now_.time_since_epoch()).count();
}

}  // namespace Vorlane
