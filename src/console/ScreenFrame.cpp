/*
 * Writes the pieces of the shared frame at the cursor on the current console. Each piece sets a
 * foreground colour, writes, and resets the colour, so output that follows starts plain. Widths
 * come from the safe queries, so a window that cannot be read is laid out for 80 columns.
 */
#include "console/ScreenFrame.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "console/SafeConsole.h"
#include "platform/Current.h"
#include "platform/Utf16.h"

namespace Program {

using Vorlane::ConsoleColor;

void DrawHeader(std::u16string_view subtitle) {
  Vorlane::CurrentConsole().WriteLine();
  WriteCentered(u"VORLANE", ConsoleColor::White);
  WriteCentered(Vorlane::ToUpperInvariant(subtitle), ConsoleColor::Gray);
  Vorlane::CurrentConsole().WriteLine();
}

void WriteCentered(std::u16string_view text, ConsoleColor colour) {
  Vorlane::Console& console = Vorlane::CurrentConsole();
  // Example: at width 80, a 7-unit text gets (80 - 7) / 2 = 36 spaces. Text wider than the window
  // gives a negative value, which is clamped to 0.
  const std::int64_t padding =
      std::max<std::int64_t>(0, (SafeConsoleWidth() - static_cast<std::int64_t>(text.size())) / 2);
  console.SetForegroundColor(colour);
  if (padding > 0) console.Write(std::u16string(static_cast<std::size_t>(padding), u' '));
  console.WriteLine(text);
  console.ResetColor();
}

void WriteMenuItem(std::u16string_view key, std::u16string_view label) {
  Vorlane::Console& console = Vorlane::CurrentConsole();
  console.Write(u"  ");
  console.SetForegroundColor(ConsoleColor::White);
  std::u16string bracketed = u"[";
  bracketed += key;
  bracketed += u']';
  console.Write(bracketed);
  console.ResetColor();
  std::u16string rest = u"  ";
  rest += label;
  console.WriteLine(rest);
}

void WriteSeparator() {
  Vorlane::Console& console = Vorlane::CurrentConsole();
  // Held to 20..72, and to the window's real width after its indent: in a
  // window narrower than 22 columns the rule would wrap onto a row of its own.
  const std::int32_t length = std::max(0, std::min(std::clamp(SafeConsoleWidth() - 4, 20, 72), SafeRowWidth() - 2));
  console.SetForegroundColor(ConsoleColor::DarkGray);
  // Worked numbers: at 80 columns, clamp(76, 20, 72) gives 72. At 15 columns, SafeConsoleWidth
  // lifts the width to 20 and clamp gives 20, but SafeRowWidth - 2 gives 13, so the indent plus
  // the rule make 15 cells.
  console.WriteLine(u"  " + std::u16string(static_cast<std::size_t>(length), u'\u2500'));
  console.ResetColor();
}

}  // namespace Program
