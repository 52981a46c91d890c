#pragma once
// The console and clock the program runs on. The program installs the real
// terminal and clock at start; tests install scripted ones.
#include "platform/Clock.h"
#include "platform/Console.h"

namespace Vorlane {

Console& CurrentConsole();
Clock& CurrentClock();
void SetCurrentConsole(Console* console);
void SetCurrentClock(Clock* clock);

// Installs a console and clock for a scope and puts the previous ones back.
class ScopedPlatform {
 public:
  ScopedPlatform(Console& console, Clock& clock);
  ~ScopedPlatform();
  ScopedPlatform(const ScopedPlatform&) = delete;
  ScopedPlatform& operator=(const ScopedPlatform&) = delete;

 private:
  Console* previousConsole_;
  Clock* previousClock_;
};

}  // namespace Vorlane
