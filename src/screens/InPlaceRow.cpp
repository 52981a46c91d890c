/*
 * Implements the row helpers by wrapping each console call in its own try block. A console that
 * cannot report or move the cursor then leads to drawing at the current position instead of
 * throwing into the list screens.
 */
#include "screens/InPlaceRow.h"

#include <exception>
#include <string>

#include "console/SafeConsole.h"
#include "platform/Current.h"

namespace Program {

std::int32_t CursorRowOrUnknown() {
  try {
    return Vorlane::CurrentConsole().GetCursorPosition().Top;
  } catch (const std::exception&) {
    return -1;
  }
}

void BlankRowForRedraw(std::int32_t row, std::int32_t width) {
  if (row < 0) return;
  Vorlane::Console& console = Vorlane::CurrentConsole();
  try {
    console.SetCursorPosition(0, row);
  } catch (const std::exception&) {
    // Spaces written elsewhere would wipe a row that is not ours.
    return;
  }
  try {
    // A width of 1 or less writes nothing, so the row is only repositioned.
    if (width > 1) console.Write(std::u16string(static_cast<std::size_t>(width - 1), u' '));
  } catch (const std::exception&) {
  }
  try {
    // The move back is tried even when the write failed, so the redraw still starts at column 0.
    console.SetCursorPosition(0, row);
  } catch (const std::exception&) {
  }
}

void KeepRowInView(std::int32_t row) {
  if (row < 0 || IsConsoleRowVisible(row)) return;
  try {
    // The window follows the cursor.
    Vorlane::CurrentConsole().SetCursorPosition(0, row);
  } catch (const std::exception&) {
  }
}

}  // namespace Program
