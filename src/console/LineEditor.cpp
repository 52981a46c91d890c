#include "console/LineEditor.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "platform/Current.h"
#include "platform/TypedText.h"
#include "platform/Utf16.h"

namespace Program {

namespace Key = Vorlane::ConsoleKey;

namespace {

constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();

std::size_t RoomNow(const LineEcho& echo) { return echo.room ? echo.room() : kNoLimit; }

// Units [from, to) of the line as the field shows them, at the cursor.
void WriteShown(std::u16string_view text, bool masked, std::size_t from, std::size_t to) {
  if (to <= from) return;
  Vorlane::Console& console = Vorlane::CurrentConsole();
  if (masked) {
    console.Write(std::u16string(to - from, u'*'));
  } else {
    console.Write(text.substr(from, to - from));
  }
}

// Takes back the last `cells` cells of the echo: they are blanked and the
// cursor is left where the first of them was. Moving back over the start of
// a row goes on at the end of the row above, where a long echo wrapped.
void EraseShown(std::size_t cells) {
  if (cells == 0) return;
  Vorlane::Console& console = Vorlane::CurrentConsole();
  for (std::size_t i = 0; i < cells; ++i) console.Backspace();
  console.Write(std::u16string(cells, u' '));
  for (std::size_t i = 0; i < cells; ++i) console.Backspace();
}

}  // namespace

std::size_t ShownUnits(std::u16string_view text, bool masked, std::size_t room) {
  if (masked) return std::min(text.size(), room);
  std::size_t shown = 0;
  while (shown < text.size()) {
    std::size_t units = 1;
    if (Vorlane::IsHighSurrogate(text[shown])) {
      if (shown + 1 == text.size()) break;  // its second half is the next key
      if (Vorlane::IsLowSurrogate(text[shown + 1])) units = 2;
    }
    if (units > room - shown) break;
    shown += units;
  }
  return shown;
}

void WriteEcho(std::u16string_view text, bool masked, std::size_t room) {
  WriteShown(text, masked, 0, ShownUnits(text, masked, room));
}

void WriteEcho(std::u16string_view text, const LineEcho& echo) { WriteEcho(text, echo.masked, RoomNow(echo)); }

std::optional<Vorlane::SecureChars> EditLine(const LineEcho& echo,
                                             const std::function<Vorlane::KeyInfo(std::u16string_view)>& readKey) {
  Vorlane::SecureChars line;
  const auto text = [&line] { return std::u16string_view(line.data(), line.size()); };
  for (;;) {
    const Vorlane::KeyInfo key = readKey(text());
    if (key.Key == Key::Escape) return std::nullopt;
    if (key.Key == Key::Enter) return std::optional<Vorlane::SecureChars>(std::move(line));
    const bool erase = key.Key == Key::Backspace;
    if (!erase && Vorlane::IsControl(key.KeyChar)) continue;
    // What the field shows before and after, for the room as it is now: a
    // new size has drawn the field again for that room before this key.
    const std::size_t room = RoomNow(echo);
    const std::size_t before = ShownUnits(text(), echo.masked, room);
    if (erase) {
      Vorlane::RemoveLastCharacter(line);
    } else {
      line.push_back(key.KeyChar);
    }
    const std::size_t after = ShownUnits(text(), echo.masked, room);
    if (erase) {
      EraseShown(before > after ? before - after : 0);
    } else {
      WriteShown(text(), echo.masked, before, after);
    }
  }
}

}  // namespace Program
