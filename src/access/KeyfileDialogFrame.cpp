/*
 * Places the keyfile dialogs' box and draws it one row at a time. ComputeGeometry reads the
 * console once per call; every drawing routine then works only from the Geometry it returns,
 * writing at Top plus a row offset. Both borders share one routine and differ only in their corner
 * characters.
 */
#include "access/KeyfileDialogFrame.h"

#include <algorithm>
#include <exception>
#include <string>

#include "console/SafeConsole.h"
#include "platform/Current.h"

namespace Program::KeyfileDialog {

using Vorlane::ConsoleColor;

namespace {

constexpr std::int32_t kMinimumWidth = 62;
constexpr std::int32_t kMaximumWidth = 88;

void DrawBorder(const Geometry& box, std::int32_t offset, char16_t first, char16_t last) {
  Vorlane::Console& console = Vorlane::CurrentConsole();
  std::u16string border(static_cast<std::size_t>(box.Width), u'\u2500');
  border.front() = first;
  border.back() = last;
  console.SetCursorPosition(box.Left, box.Top + offset);
  console.SetForegroundColor(ConsoleColor::DarkGray);
  console.Write(border);
  console.ResetColor();
}

}  // namespace

Geometry ComputeGeometry(std::int32_t centringHeight, std::int32_t rowsDrawn) {
  Geometry box;
  // Example: a 100-column console gives 96, held to 88 with Inner 84; a 50-column console gives
  // 46, raised to 62.
  box.Width = std::clamp(SafeConsoleWidth() - 4, kMinimumWidth, kMaximumWidth);
  box.Inner = box.Width - 4;
  Vorlane::Console& console = Vorlane::CurrentConsole();
  try {
    const std::int32_t windowWidth = console.WindowWidth();
    const std::int32_t windowTop = console.WindowTop();
    const std::int32_t windowHeight = console.WindowHeight();
    box.Left = std::max(0, (windowWidth - box.Width) / 2);
    // Centred in the visible window but never above its top; with WindowTop 0, height 30 and
    // centringHeight 17, Top is 6.
    box.Top = std::max(windowTop, windowTop + (windowHeight - centringHeight) / 2);
  } catch (const std::exception&) {
    box.Left = 0;
    box.Top = 0;
  }
  try {
    const std::int32_t bufferHeight = console.BufferHeight();
    // Runs even after the window fallback: with buffer height 40, Top 35 and 10 rows, Top becomes
    // 30. A failed read leaves Top unchanged.
    if (box.Top + rowsDrawn > bufferHeight) box.Top = std::max(0, bufferHeight - rowsDrawn);
  } catch (const std::exception&) {
  }
  return box;
}

void DrawTopBorder(const Geometry& box, std::int32_t offset) { DrawBorder(box, offset, u'\u250C', u'\u2510'); }

void DrawBottomBorder(const Geometry& box, std::int32_t offset) { DrawBorder(box, offset, u'\u2514', u'\u2518'); }

void WritePopupLine(const Geometry& box, std::int32_t offset, std::u16string_view text, ConsoleColor colour) {
  Vorlane::Console& console = Vorlane::CurrentConsole();
  const auto inner = static_cast<std::size_t>(std::max(0, box.Inner));
  // Cut, then padded, so every row spans 2 + Inner + 2 = Width columns and fully covers what was
  // drawn there before.
  std::u16string cell(text.substr(0, inner));
  cell.resize(inner, u' ');
  console.SetCursorPosition(box.Left, box.Top + offset);
  console.SetForegroundColor(ConsoleColor::DarkGray);
  console.Write(u"\u2502 ");
  console.SetForegroundColor(colour);
  console.Write(cell);
  console.SetForegroundColor(ConsoleColor::DarkGray);
  console.Write(u" \u2502");
  console.ResetColor();
}

void OpenInputField(const Geometry& box, std::int32_t offset) {
  Vorlane::Console& console = Vorlane::CurrentConsole();
  console.SetCursorPosition(box.Left + 2, box.Top + offset);
  console.Write(std::u16string(static_cast<std::size_t>(std::max(0, box.Inner)), u' '));
  // Moved back to the field's start after the blanking, just past the left frame.
  console.SetCursorPosition(box.Left + 2, box.Top + offset);
  console.SetForegroundColor(ConsoleColor::White);
}

}  // namespace Program::KeyfileDialog
