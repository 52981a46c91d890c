/*
 * Clears the console and redraws the whole TOTP screen from the application state: a header, an
 * optional hint, one blank line per entry, then the key menu. The buffer row of each blank line is
 * recorded and returned, and the once-a-second repaint writes the codes into those rows.
 */
#include "screens/TotpScreenDrawing.h"

#include <string_view>

#include "console/ScreenFrame.h"
#include "platform/Current.h"
#include "vault/AppState.h"

namespace Program {
namespace {

using Vorlane::ConsoleColor;

void WriteHintLine(Vorlane::Console& console, std::u16string_view text) {
  console.SetForegroundColor(ConsoleColor::DarkGray);
  console.WriteLine(text);
  console.ResetColor();
}

}  // namespace

std::vector<std::int32_t> DrawTotpScreen() {
  Vorlane::Console& console = Vorlane::CurrentConsole();
  const bool hasEntries = !s_entries.empty();
  // R is offered only when codes are hidden and there is at least one entry to reveal, so an empty
  // vault shows neither the hidden-codes hint nor the R item.
  const bool offerReveal = s_hideCodes && hasEntries;

  console.Clear();
  DrawHeader(u"TOTP");
  if (!hasEntries) {
    WriteHintLine(console, u"  No TOTP entries yet.");
    console.WriteLine();
  } else if (s_hideCodes) {
    WriteHintLine(console, u"  Codes hidden. Press R and select an entry to reveal.");
    console.WriteLine();
  }

  std::vector<std::int32_t> rows;
  rows.reserve(s_entries.size());
  for (std::size_t i = 0; i < s_entries.size(); ++i) {
    // The row is read before its blank line is written, so rows[i] is the line entry i occupies.
    // The rows rise in order, which the repaint's bisection relies on.
    rows.push_back(console.GetCursorPosition().Top);
    console.WriteLine();
  }
  // This spacer only follows a list of entries; an empty vault already got its blank line after
  // the hint.
  if (hasEntries) console.WriteLine();

  WriteSeparator();
  WriteMenuItem(u"1", u"Add Entry");
  WriteMenuItem(u"2", u"Modify Entry");
  WriteMenuItem(u"3", u"Delete Entry");
  if (offerReveal) WriteMenuItem(u"R", u"Reveal Entry");
  WriteSeparator();
  WriteMenuItem(u"S", u"Settings");
  WriteMenuItem(u"C", u"Credits");
  WriteMenuItem(u"E", u"Exit");
  WriteSeparator();
  // Shown only while automatic save is off.
  if (!s_automaticSave) WriteHintLine(console, u"  Automatic save is OFF. Press V to save the vault.");
  return rows;
}

}  // namespace Program
