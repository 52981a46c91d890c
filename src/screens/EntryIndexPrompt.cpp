#include "screens/EntryIndexPrompt.h"

#include <algorithm>
#include <exception>
#include <string>

#include "console/LineEditor.h"
#include "console/PopupLayer.h"
#include "console/Prompts.h"
#include "console/SafeConsole.h"
#include "platform/Current.h"
#include "platform/Utf16.h"
#include "screens/InPlaceRow.h"
#include "vault/AppState.h"

namespace Program {
namespace {

// Blanks rows first..last whole, their last column too: a long answer runs
// to the row's edge and on below. A row the console refuses merely keeps
// its old text.
void BlankRows(std::int32_t first, std::int32_t last) {
  Vorlane::Console& console = Vorlane::CurrentConsole();
  const std::u16string blank(static_cast<std::size_t>(SafeRowWidth()), u' ');
  for (std::int32_t row = first; row <= last; ++row) {
    try {
      console.SetCursorPosition(0, row);
      console.Write(blank);
    } catch (const std::exception&) {
    }
  }
}

// The window goes back to where it stood before the answer scrolled it, as
// far as the cursor on the prompt's row lets it.
void ReturnTo(std::int32_t row, std::int32_t windowTop) {
  Vorlane::Console& console = Vorlane::CurrentConsole();
  try {
    if (console.WindowTop() != windowTop) console.SetWindowTop(windowTop);
  } catch (const std::exception&) {
  }
  try {
    console.SetCursorPosition(0, row);
  } catch (const std::exception&) {
  }
}

}  // namespace

std::optional<std::int32_t> PromptForEntryIndexInline(std::u16string_view action, std::int32_t row) {
  const auto count = static_cast<std::int64_t>(s_entries.size());
  std::u16string prompt = u"  ";
  prompt += action;
  prompt += u" (1-";
  prompt += Vorlane::ToU16(count);
  prompt += u", ESC cancels): ";

  std::int32_t windowTop = SafeWindowTop();
  // The question lies over the screen like a popup: at a new size the
  // screen is drawn anew, and the question asked again, with what was typed
  // so far, on the row where the screen now leaves the cursor.
  PopupDetail::PopupLayer layer;
  const auto readKey = [&](std::u16string_view typed) {
    return layer.ReadKey([&] {
      if (const std::int32_t now = CursorRowOrUnknown(); now >= 0) row = now;
      windowTop = SafeWindowTop();
      BlankRows(row, row);
      ReturnTo(row, windowTop);
      Vorlane::Console& console = Vorlane::CurrentConsole();
      console.Write(prompt);
      WriteEcho(typed, LineEcho{});
    });
  };
  for (;;) {
    BlankRows(row, row);
    ReturnTo(row, windowTop);
    const std::optional<std::u16string> answer = ReadLineOrCancel(prompt, readKey);
    // The answer ended its line, so the cursor stands one row below the last
    // row the prompt and its echo reached.
    BlankRows(row, std::max(row, CursorRowOrUnknown() - 1));
    ReturnTo(row, windowTop);
    if (!answer) return std::nullopt;
    std::int32_t number = 0;
    if (Vorlane::TryParseInt32(Vorlane::Trim(*answer), number) && number >= 1 && number <= count) return number - 1;
  }
}

}  // namespace Program
