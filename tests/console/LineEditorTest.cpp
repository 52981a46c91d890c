// The line editor every field types into: what it keeps, what it shows of
// it and where it leaves the cursor, for text from ASCII to pairs outside
// the BMP, masked or not, with and without a room, and at a new size.
#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "KitTestSupport.h"
#include "console/LineEditor.h"
#include "kit/ScriptedConsole.h"
#include "platform/TypedText.h"
#include "platform/Utf16.h"

namespace {

using Vorlane::ScriptedConsole;
using Vorlane::ScriptedPlatform;
namespace Key = Vorlane::ConsoleKey;
using namespace KitTest;

constexpr int kFieldLeft = 4;
constexpr int kFieldRow = 2;

// Whether any cell of the row holds half a pair on its own: the terminal
// would show it as U+FFFD.
bool HoldsHalfAPair(const std::u16string& row) {
  for (std::size_t i = 0; i < row.size(); ++i) {
    if (Vorlane::IsHighSurrogate(row[i])) {
      if (i + 1 == row.size() || !Vorlane::IsLowSurrogate(row[i + 1])) return true;
      ++i;
    } else if (Vorlane::IsLowSurrogate(row[i])) {
      return true;
    }
  }
  return false;
}

std::optional<std::u16string> AsText(const std::optional<Vorlane::SecureChars>& line) {
  if (!line) return std::nullopt;
  return std::u16string(line->begin(), line->end());
}

// The field starts at kFieldLeft on kFieldRow; keys come straight from the
// console.
std::optional<std::u16string> Edit(ScriptedConsole& console, const Program::LineEcho& echo) {
  console.SetCursorPosition(kFieldLeft, kFieldRow);
  return AsText(Program::EditLine(echo, [&console](std::u16string_view) { return console.ReadKey(); }));
}

const std::u16string kLock = u"\U0001F510";  // two units, two cells
const std::u16string kHan = u"\u6F22";        // one unit, wide on a terminal

struct EditCase {
  const char* name;
  std::u16string keys;
  bool masked;
  std::optional<std::size_t> room;
  std::optional<std::u16string> line;  // what the editor answers
  std::u16string shown;                // what the field shows after kFieldLeft
};

TEST(LineEditor, TypingBackspaceMaskAndRoom) {
  const std::u16string a = u"\u00E9";  // precomposed
  const std::u16string combining = u"e\u0301";
  const std::vector<EditCase> cases = {
      {"ascii", u"My Bank\r", false, {}, u"My Bank", u"My Bank"},
      {"accents", a + u"t" + a + combining + u"\r", false, {}, a + u"t" + a + combining, a + u"t" + a + combining},
      {"wide", kHan + u"\u5B57\r", false, {}, kHan + u"\u5B57", kHan + u"\u5B57"},
      {"pair", u"a" + kLock + u"b\r", false, {}, u"a" + kLock + u"b", u"a" + kLock + u"b"},
      {"esc keeps the echo", u"ab\x1B", false, {}, std::nullopt, u"ab"},
      {"empty enter", u"\r", false, {}, u"", u""},
      {"backspace on empty", u"\b\bx\r", false, {}, u"x", u"x"},
      {"backspace takes an accent", u"ab" + a + u"\b\r", false, {}, u"ab", u"ab"},
      {"backspace takes a wide one", u"ab" + kHan + u"\b\r", false, {}, u"ab", u"ab"},
      {"backspace takes a pair whole", u"ab" + kLock + u"\bc\r", false, {}, u"abc", u"abc"},
      {"backspace takes two pairs", kLock + kLock + u"\b\b\r", false, {}, u"", u""},
      {"masked: one asterisk per unit", u"s3" + a + kLock + u"\r", true, {}, u"s3" + a + kLock, u"*****"},
      {"masked backspace", u"abc" + kLock + u"\b\r", true, {}, u"abc", u"***"},
      {"room: units beyond are kept", u"abcdefg\r", false, 4, u"abcdefg", u"abcd"},
      {"room: backspace beyond it", u"abcdef\b\b\b\r", false, 4, u"abc", u"abc"},
      {"room: a pair at its end is left out", u"abc" + kLock + u"\r", false, 4, u"abc" + kLock, u"abc"},
      {"room: ...and what follows it", u"abc" + kLock + u"d\r", false, 4, u"abc" + kLock + u"d", u"abc"},
      {"room: a pair that fits shows", u"ab" + kLock + u"d\r", false, 4, u"ab" + kLock + u"d", u"ab" + kLock},
      {"room: back over the pair", u"abc" + kLock + u"\bd\r", false, 4, u"abcd", u"abcd"},
      {"room: a wide one at its end", u"abc" + kHan + u"x\r", false, 4, u"abc" + kHan + u"x", u"abc" + kHan},
      {"room: none at all", u"ab\r", false, 0, u"ab", u""},
      {"masked room holds the mask", u"secret\r", true, 3, u"secret", u"***"},
      {"masked room: pairs count by unit", u"ab" + kLock + u"\r", true, 3, u"ab" + kLock, u"***"},
      {"masked room: backspace inside it", u"secret\b\b\b\b\r", true, 3, u"se", u"**"},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedPlatform platform(40, 10);
    auto& console = platform.console;
    console.QueueKeys(c.keys);
    Program::LineEcho echo{c.masked, {}};
    if (c.room) echo.room = [room = *c.room] { return room; };

    EXPECT_EQ(Edit(console, echo), c.line);

    EXPECT_EQ(console.Row(kFieldRow), c.shown.empty() ? u"" : Spaces(kFieldLeft) + c.shown);
    EXPECT_FALSE(HoldsHalfAPair(console.FullRow(kFieldRow)));
    EXPECT_EQ(console.Cursor().Left, kFieldLeft + static_cast<int>(c.shown.size()));
    EXPECT_EQ(console.Cursor().Top, kFieldRow);  // neither Enter nor Esc ends the line
    EXPECT_EQ(console.PendingEvents(), 0u);
    if (c.masked && c.line && !c.line->empty()) {
      EXPECT_EQ(console.FindRow(c.line->substr(0, 1)), -1);
    }
  }
}

TEST(LineEditor, KeysThatTypeNothingAreIgnored) {
  ScriptedPlatform platform(40, 10);
  auto& console = platform.console;
  console.QueueKeys(u"a");
  console.QueueKey(Key::LeftArrow);
  console.QueueKey(Key::Tab, u'\t');
  console.QueueKey(Key::Delete);
  console.QueueKey(Key::A, u'\x01', Vorlane::ConsoleModifiers::Control);
  console.QueueKey(Key::None, u'\x7F');
  console.QueueKey(Key::None, u'\x85');
  console.QueueKeys(u"b\r");
  const int writes = console.CallCount(Vorlane::ConsoleOp::Write);

  EXPECT_EQ(Edit(console, {}), u"ab");

  EXPECT_EQ(console.CallCount(Vorlane::ConsoleOp::Write), writes + 2);
  EXPECT_EQ(console.Row(kFieldRow), Spaces(kFieldLeft) + u"ab");
}

// The first half of a pair is shown with its second, never alone, so no
// key leaves the terminal a half to draw as U+FFFD; a half that stays
// alone is a character of its own.
TEST(LineEditor, HalfAPairWaitsForItsSecond) {
  ScriptedPlatform platform(40, 10);
  auto& console = platform.console;
  const char16_t high = kLock[0];
  console.QueueKey(Key::None, high);
  console.QueueKey(Key::None, kLock[1]);
  console.QueueKey(Key::Escape);
  std::vector<std::u16string> rows;
  const auto line = Program::EditLine({}, [&](std::u16string_view) {
    rows.push_back(console.Row(0));
    return console.ReadKey();
  });
  EXPECT_EQ(rows, (std::vector<std::u16string>{u"", u"", kLock}));
  EXPECT_EQ(AsText(line), std::nullopt);

  console.SetCursorPosition(0, 1);
  console.QueueKey(Key::None, high);
  console.QueueKeys(u"x\r");
  const auto lone = Program::EditLine({}, [&](std::u16string_view) { return console.ReadKey(); });
  EXPECT_EQ(AsText(lone), std::u16string({high, u'x'}));
  EXPECT_EQ(console.Row(1).size(), 2u);
}

// A new size draws the field again for the room it leaves: the room is
// asked for at each key, and the echo goes on from what the drawing showed.
TEST(LineEditor, DrawnAgainAtANewSize) {
  ScriptedPlatform platform(40, 10);
  auto& console = platform.console;
  // Up to one short of the window's last column.
  const auto room = [&console] { return static_cast<std::size_t>(console.WindowWidth() - 1 - 30); };
  const Program::LineEcho echo{false, room};
  const auto draw = [&](std::u16string_view typed) {
    console.SetCursorPosition(30, kFieldRow);
    console.Write(Spaces(console.WindowWidth() - 30));
    console.SetCursorPosition(30, kFieldRow);
    Program::WriteEcho(typed, echo);
  };
  console.QueueKeys(u"abcdefg" + kLock);  // 9 units fill the room of 9
  console.QueueResize(38, 10);            // room 7: the pair no longer fits
  console.QueueKeys(u"\b\b");             // the pair, unseen, then g
  console.QueueResize(41, 10);            // room 10
  console.QueueKeys(kLock + u"xyz\r");
  std::vector<std::u16string> shown;
  const auto readKey = [&](std::u16string_view typed) {
    while (!console.WaitForKeyOrResize()) {
      draw(typed);
      shown.push_back(console.Row(kFieldRow).substr(30));
    }
    return console.ReadKey();
  };
  console.SetCursorPosition(30, kFieldRow);

  EXPECT_EQ(AsText(Program::EditLine(echo, readKey)), u"abcdef" + kLock + u"xyz");

  EXPECT_EQ(shown, (std::vector<std::u16string>{u"abcdefg", u"abcdef"}));
  EXPECT_EQ(console.Row(kFieldRow).substr(30), u"abcdef" + kLock + u"xy");
  EXPECT_EQ(console.Cursor().Left, 40);
  EXPECT_FALSE(HoldsHalfAPair(console.FullRow(kFieldRow)));
}

TEST(LineEditor, ShownUnitsTakeWholeCharacters) {
  struct Case {
    std::u16string text;
    bool masked;
    std::size_t room;
    std::size_t shown;
  };
  const char16_t high = kLock[0];
  const Case cases[] = {
      {u"", false, 5, 0},
      {u"abc", false, 0, 0},
      {u"abc", false, 2, 2},
      {u"ab" + kLock, false, 3, 2},
      {u"ab" + kLock, false, 4, 4},
      {u"ab" + std::u16string(1, high), false, 9, 2},
      {std::u16string({high, u'x'}), false, 9, 2},
      {std::u16string(1, kLock[1]), false, 9, 1},
      {u"ab" + kLock, true, 3, 3},
      {u"ab" + std::u16string(1, high), true, 9, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Program::ShownUnits(c.text, c.masked, c.room), c.shown)
        << Vorlane::Utf16ToUtf8(c.text) << " room " << c.room << (c.masked ? " masked" : "");
  }
}

}  // namespace
