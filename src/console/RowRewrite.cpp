#include "console/RowRewrite.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <string>
#include <vector>

#include "console/SafeConsole.h"
#include "platform/Current.h"

namespace Program {

using Vorlane::ConsoleColor;

namespace {

// Rows the direct write can address: its row coordinate is 16-bit signed.
constexpr std::int32_t kLastDirectRow = 32767;

// The text cut or space-filled to `width`: the text itself when it already
// is that wide, else a copy made in `buffer`. The live screen fits a window
// of rows every second, so one buffer serves them all.
std::u16string_view FitToWidth(std::u16string_view text, std::size_t width, std::u16string& buffer) {
  if (text.size() == width) return text;
  buffer.assign(text.substr(0, width));
  buffer.resize(width, u' ');
  return buffer;
}

}  // namespace

bool TryWriteConsoleBufferLine(std::int32_t row, std::u16string_view line, ConsoleColor colour) {
  try {
    Vorlane::Console& console = Vorlane::CurrentConsole();
    const std::size_t count = line.size();
    if (console.WriteRowCharacters(row, line) != static_cast<std::int64_t>(count)) return false;
    // Foreground colour on a black background, nothing else. One buffer for
    // every call, filled again only for another width or colour: the live
    // screen rewrites a window of rows every second.
    thread_local std::vector<std::uint16_t> attributes;
    const auto attribute = static_cast<std::uint16_t>(static_cast<int>(colour) & 15);
    if (attributes.size() != count || (count != 0 && attributes.front() != attribute))
      attributes.assign(count, attribute);
    return console.WriteRowAttributes(row, attributes) == static_cast<std::int64_t>(count);
  } catch (const std::exception&) {
    return false;
  }
}

void RewriteLine(std::int32_t row, std::u16string_view text, ConsoleColor colour) {
  Vorlane::Console& console = Vorlane::CurrentConsole();
  const Vorlane::CursorPosition saved = console.GetCursorPosition();
  std::exception_ptr failure;
  try {
    const std::int32_t width = SafeRowWidth();
    console.SetCursorPosition(0, row);
    console.SetForegroundColor(colour);
    const std::size_t cells = static_cast<std::size_t>(std::max(0, width - 1));
    std::u16string buffer;
    console.Write(FitToWidth(text, cells, buffer));
    console.ResetColor();
  } catch (...) {
    failure = std::current_exception();
    // Later text must not inherit the row's colour.
    try {
      console.ResetColor();
    } catch (const std::exception&) {
    }
  }
  try {
    const std::int32_t bufferHeight = console.BufferHeight();
    const std::int32_t width = SafeRowWidth();
    console.SetCursorPosition(std::min(saved.Left, std::max(0, width - 1)),
                              std::min(saved.Top, std::max(0, bufferHeight - 1)));
  } catch (const std::exception&) {
  }
  if (failure) std::rethrow_exception(failure);
}

void RewriteLineWithoutMovingViewport(std::int32_t row, std::u16string_view text, ConsoleColor colour) {
  const std::size_t cells = static_cast<std::size_t>(std::max(0, SafeRowWidth() - 1));
  thread_local std::u16string buffer;
  const std::u16string_view line = FitToWidth(text, cells, buffer);
  if (row >= 0 && row <= kLastDirectRow && TryWriteConsoleBufferLine(row, line, colour)) return;
  if (!IsConsoleRowVisible(row)) return;

  const std::int32_t windowTop = SafeWindowTop();
  // The live screens catch nothing around a row update, and one console
  // hiccup must not end the program: a row the cursor cannot reach either is
  // skipped this time, like a row outside the window, and tried again on the
  // next rewrite.
  try {
    RewriteLine(row, line, colour);
  } catch (const std::exception&) {
  }
  try {
    Vorlane::Console& console = Vorlane::CurrentConsole();
    if (console.WindowTop() != windowTop) console.SetWindowTop(windowTop);
  } catch (const std::exception&) {
  }
}

}  // namespace Program
