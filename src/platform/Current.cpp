/*
 * Holds the process-wide console and clock as two plain pointers. The accessors hand them out, and
 * ScopedPlatform swaps them in for a scope and puts the old ones back; nothing here owns or
 * deletes them.
 */
#include "platform/Current.h"

namespace Vorlane {
namespace {
Console* g_console = nullptr;
Clock* g_clock = nullptr;
}  // namespace

Console& CurrentConsole() {
  // Throwing instead of dereferencing null turns a call made before anything is installed into a
  // catchable ConsoleError.
  if (g_console == nullptr) throw ConsoleError("No console is attached.");
  return *g_console;
}

Clock& CurrentClock() {
  if (g_clock == nullptr) throw ConsoleError("No clock is attached.");
  return *g_clock;
}

void SetCurrentConsole(Console* console) { g_console = console; }
void SetCurrentClock(Clock* clock) { g_clock = clock; }

ScopedPlatform::ScopedPlatform(Console& console, Clock& clock) : previousConsole_(g_console), previousClock_(g_clock) {
  g_console = &console;
  g_clock = &clock;
}

ScopedPlatform::~ScopedPlatform() {
  g_console = previousConsole_;
  g_clock = previousClock_;
}

}  // namespace Vorlane
