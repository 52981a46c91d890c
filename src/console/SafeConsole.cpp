/*
 * Puts a try block around each query or switch of the current console, so that a thrown
 * std::exception becomes a fixed fallback value or a skipped action. Nothing is cached, and each
 * call asks the console anew.
 */
#include "console/SafeConsole.h"

#include <algorithm>
#include <exception>

#include "platform/Current.h"

namespace Program {

std::int32_t SafeConsoleWidth() {
  try {
    return std::max(Vorlane::CurrentConsole().WindowWidth(), 20);
  } catch (const std::exception&) {
    return 80;
  }
}

// Unlike SafeConsoleWidth there is no 20-column floor here: a 10-column window gives 10, so rows
// cut to this width minus one still fit on their row.
std::int32_t SafeRowWidth() {
  try {
    return std::max(Vorlane::CurrentConsole().WindowWidth(), 1);
  } catch (const std::exception&) {
    return 80;
  }
}

std::int32_t SafeWindowHeight() {
  try {
    return std::max(Vorlane::CurrentConsole().WindowHeight(), 1);
  } catch (const std::exception&) {
    return 25;
  }
}

std::int32_t SafeWindowTop() {
  try {
    return Vorlane::CurrentConsole().WindowTop();
  } catch (const std::exception&) {
    return 0;
  }
}

bool IsConsoleRowVisible(std::int32_t row) {
  try {
    Vorlane::Console& console = Vorlane::CurrentConsole();
    // Widened to 64 bits so that top + height cannot overflow for a window top near the 32-bit
    // limit.
    const std::int64_t top = console.WindowTop();
    const std::int64_t height = std::max(console.WindowHeight(), 1);
    return top <= row && row < top + height;
  } catch (const std::exception&) {
    return true;
  }
}

void TrySetCursorVisible(bool visible) {
  try {
    Vorlane::CurrentConsole().SetCursorVisible(visible);
  } catch (const std::exception&) {
  }
}

void BeepSafe(std::int32_t frequencyHz, std::int32_t durationMs) {
  try {
    Vorlane::CurrentConsole().Beep(frequencyHz, durationMs);
    return;
  } catch (const std::exception&) {
  }
  try {
    Vorlane::CurrentConsole().WriteBell();
  } catch (const std::exception&) {
  }
}

}  // namespace Program
