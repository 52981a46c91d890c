#include "screens/EntryIndexPrompt.h"

#include <exception>
#include <string>

#include "console/Prompts.h"
#include "console/SafeConsole.h"
#include "platform/Current.h"
#include "platform/Utf16.h"
#include "vault/AppState.h"

namespace Program {
namespace {

// Only this one row changes: the screen around it must stay put, and a
// console that refuses the cursor move merely leaves the old text standing.
void BlankRow(std::int32_t row, std::int32_t width) {
  try {
    Vorlane::Console& console = Vorlane::CurrentConsole();
    console.SetCursorPosition(0, row);
    if (width - 1 >= 1) console.Write(std::u16string(static_cast<std::size_t>(width - 1), u' '));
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

  // The row is cleared for the prompt at the width the screen was drawn for,
  // and after the answer at the width the window has now: the echo may have
  // been typed into a resized window.
  const std::int32_t width = SafeConsoleWidth();
  for (;;) {
    BlankRow(row, width);
    const std::optional<std::u16string> answer = ReadLineOrCancel(prompt);
    BlankRow(row, SafeConsoleWidth());
    if (!answer) return std::nullopt;
    std::int32_t number = 0;
    if (Vorlane::TryParseInt32(Vorlane::Trim(*answer), number) && number >= 1 && number <= count) return number - 1;
    try {
      Vorlane::CurrentConsole().SetCursorPosition(0, row);
    } catch (const std::exception&) {
    }
  }
}

}  // namespace Program
