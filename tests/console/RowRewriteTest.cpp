/*
 * Checks how a single console row is redrawn without disturbing the rest of the screen.
 * TryWriteConsoleBufferLine writes characters and attributes straight into the buffer.
 * RewriteLineWithoutMovingViewport tries that first and, when it fails, falls back to drawing
 * through the cursor. RewriteLine draws through the cursor and puts it back. Tests fill rows edge
 * to edge so any spill or missed cell shows, snapshot the cursor, window top and current
 * attribute, and expect them unchanged afterwards. Faults injected per console operation drive the
 * fallback and failure paths.
 */
#include <gtest/gtest.h>

#include <functional>

#include "KitTestSupport.h"
#include "console/RowRewrite.h"
#include "kit/ScriptedConsole.h"

namespace {

using Vorlane::ConsoleColor;
using Vorlane::ConsoleOp;
using Vorlane::MakeAttribute;
using Vorlane::ScriptedConsole;
using Vorlane::ScriptedPlatform;
using namespace KitTest;

// Fills a row edge to edge with `c` in Cyan on DarkBlue, straight into the buffer.
void Fill(ScriptedConsole& console, int row, char16_t c) {
  // Goes through Model, so the fill is not counted as a Write call.
  const int width = console.Model().Width();
  console.Model().WriteRowCharacters(row, Repeat(c, width));
  const std::vector<std::uint16_t> attributes(static_cast<std::size_t>(width),
                                              MakeAttribute(ConsoleColor::Cyan, ConsoleColor::DarkBlue));
  console.Model().WriteRowAttributes(row, attributes);
}

// The state a row rewrite must leave as it found it: the cursor, the window's top row and the
// attribute new output would use.
struct Snapshot {
  Vorlane::CursorPosition cursor;
  int windowTop;
  std::uint16_t attribute;
};
Snapshot Take(const ScriptedConsole& console) {
  return {console.Cursor(), console.CurrentWindowTop(), console.Model().CurrentAttribute()};
}
void ExpectUnchanged(const ScriptedConsole& console, const Snapshot& before, const std::string& what) {
  EXPECT_EQ(console.Cursor().Left, before.cursor.Left) << what;
  EXPECT_EQ(console.Cursor().Top, before.cursor.Top) << what;
  EXPECT_EQ(console.CurrentWindowTop(), before.windowTop) << what;
  EXPECT_EQ(console.Model().CurrentAttribute(), before.attribute) << what;
}

struct WidthCase {
  int width;
  int textLength;
};

// For each width the row gets width - 1 cells: the text is cut to that length or padded with
// spaces, every cell becomes White, and the last column keeps its '#' and Cyan on DarkBlue. At 80
// columns a 100-character text shows its first 79 characters, and a 10-character one shows ten
// letters then 69 spaces. No Write call is made, so the direct path is the one taken.
TEST(RowRewrite, DirectRowGetsExactlyWidthMinusOneCellsAndKeepsTheLastColumn) {
  for (const WidthCase c : {WidthCase{80, 100}, WidthCase{80, 10}, WidthCase{80, 79}, WidthCase{80, 0},
                            WidthCase{20, 5}, WidthCase{133, 200}}) {
    const std::string what = std::to_string(c.width) + "/" + std::to_string(c.textLength);
    ScriptedPlatform platform(c.width, 25);
    auto& console = platform.console;
    Fill(console, 3, u'#');
    console.SetCursorPosition(4, 7);
    const Snapshot before = Take(console);
    std::u16string text;
    // Letters a to z cycling, so a cut or shift at the wrong cell changes the row.
    for (int i = 0; i < c.textLength; ++i) text.push_back(static_cast<char16_t>(u'a' + i % 26));

    Program::RewriteLineWithoutMovingViewport(3, text, ConsoleColor::White);

    const int cells = c.width - 1;
    std::u16string expected = text.substr(0, static_cast<std::size_t>(cells));
    expected.resize(static_cast<std::size_t>(cells), u' ');
    EXPECT_EQ(console.FullRow(3), expected + u"#") << what;
    const auto attributes = console.RowAttributes(3);
    for (int i = 0; i < cells; ++i)
      ASSERT_EQ(attributes[static_cast<std::size_t>(i)], MakeAttribute(ConsoleColor::White)) << what << " cell " << i;
    EXPECT_EQ(attributes.back(), MakeAttribute(ConsoleColor::Cyan, ConsoleColor::DarkBlue)) << what;
    EXPECT_EQ(console.CallCount(ConsoleOp::Write), 0) << what;
    ExpectUnchanged(console, before, what);
  }
}

// Below the 20 columns the layouts assume, a row still gets only the cells
// the window's row has: neither the direct write nor the cursor path spills
// onto the row below, and the last column is kept as at any width.
TEST(RowRewrite, NarrowWindowRowsNeverReachTheNextRow) {
  enum class Path { Direct, CursorFallback, RewriteLine };
  for (int width : {1, 2, 5, 15, 19, 20}) {
    for (Path path : {Path::Direct, Path::CursorFallback, Path::RewriteLine}) {
      const std::string what = std::to_string(width) + " columns, path " + std::to_string(static_cast<int>(path));
      ScriptedPlatform platform(width, 25);
      auto& console = platform.console;
      for (int row : {2, 3, 4}) Fill(console, row, u'#');
      console.SetCursorPosition(0, 7);
      // Failing every direct write forces the cursor path.
      if (path == Path::CursorFallback) console.FailAlways(ConsoleOp::WriteRowCharacters);

      const std::u16string text = Repeat(u'x', 30);
      if (path == Path::RewriteLine) {
        Program::RewriteLine(3, text, ConsoleColor::White);
      } else {
        Program::RewriteLineWithoutMovingViewport(3, text, ConsoleColor::White);
      }

      EXPECT_EQ(console.FullRow(2), Repeat(u'#', width)) << what;
      // At one column width - 1 is zero cells, so the 30 x's leave the row as a single '#'.
      EXPECT_EQ(console.FullRow(3), Repeat(u'x', width - 1) + u"#") << what;
      EXPECT_EQ(console.FullRow(4), Repeat(u'#', width)) << what;
      EXPECT_EQ(console.Cursor().Top, 7) << what;
    }
  }
}

// Direct writes reach any buffer row whatever the window shows (here rows 100 to 124), up to row
// 32767. They leave the cursor, the window and the Magenta current colour as they were.
TEST(RowRewrite, DirectWriteReachesRowsAboveInsideAndBelowTheWindow) {
  for (int row : {0, 50, 110, 200, 32767}) {
    ScriptedPlatform platform(80, 25);
    auto& console = platform.console;
    console.SetCursorPosition(5, 112);
    console.SetWindowTop(100);
    console.SetForegroundColor(ConsoleColor::Magenta);
    const Snapshot before = Take(console);

    Program::RewriteLineWithoutMovingViewport(row, u"JUST A ROW", ConsoleColor::DarkGray);

    EXPECT_EQ(console.Row(row), u"JUST A ROW") << row;
    EXPECT_EQ(console.TextColor(row, u"JUST A ROW"), ConsoleColor::DarkGray) << row;
    ExpectUnchanged(console, before, std::to_string(row));
  }
}

TEST(RowRewrite, DirectWriteUsesTheForegroundOnBlackOnly) {
  ScriptedPlatform platform(80, 25);
  auto& console = platform.console;
  Fill(console, 4, u'#');
  // 0x5E is not one of the named colours; the text cells come out as MakeAttribute(Yellow), and
  // column 3 keeps the fill's attribute, so only the three text cells change.
  EXPECT_TRUE(Program::TryWriteConsoleBufferLine(4, u"abc", static_cast<ConsoleColor>(0x5E)));
  EXPECT_EQ(console.Model().At(0, 4).Attribute, MakeAttribute(ConsoleColor::Yellow));
  EXPECT_EQ(console.Model().At(3, 4).Attribute, MakeAttribute(ConsoleColor::Cyan, ConsoleColor::DarkBlue));
  EXPECT_EQ(console.Row(4).substr(0, 4), u"abc#");
}

// A direct write reports false when either half fails or writes fewer cells than asked. Characters
// that were written stay written even when the attributes then fail, which is why two rows show
// hello.
TEST(RowRewrite, ShortOrFailedDirectWritesAnswerFalse) {
  struct Case {
    const char* name;
    std::function<void(ScriptedConsole&)> fault;
    std::u16string rowAfter;  // what the row shows afterwards
  };
  const std::vector<Case> cases = {
      {"characters fail", [](auto& c) { c.FailAlways(ConsoleOp::WriteRowCharacters); }, Repeat(u'#', 80)},
      {"attributes fail", [](auto& c) { c.FailAlways(ConsoleOp::WriteRowAttributes); }, u"hello" + Repeat(u'#', 75)},
      {"characters short", [](auto& c) { c.LimitRowWrite(ConsoleOp::WriteRowCharacters, 2); },
       u"he" + Repeat(u'#', 78)},
      {"attributes short", [](auto& c) { c.LimitRowWrite(ConsoleOp::WriteRowAttributes, 2); },
       u"hello" + Repeat(u'#', 75)},
  };
  for (const Case& c : cases) {
    ScriptedPlatform platform(80, 25);
    auto& console = platform.console;
    Fill(console, 1, u'#');
    c.fault(console);
    EXPECT_FALSE(Program::TryWriteConsoleBufferLine(1, u"hello", ConsoleColor::White)) << c.name;
    EXPECT_EQ(console.FullRow(1), c.rowAfter) << c.name;
  }
  // No console at all.
  EXPECT_FALSE(Program::TryWriteConsoleBufferLine(1, u"hello", ConsoleColor::White));
}

// A row, and whether the cursor fallback should draw it when the window starts at row 100 and
// shows 25 rows.
struct FallbackCase {
  int row;
  bool drawn;
};

// With the window at rows 100 to 124, rows 100, 110 and 124 are redrawn through the cursor. Rows
// 99, 125 and 20 lie outside the view and are left alone, with no cursor move, so the view is not
// scrolled to reach them.
TEST(RowRewrite, FailedDirectWriteFallsBackOnlyForVisibleRows) {
  for (const FallbackCase c : {FallbackCase{99, false}, FallbackCase{100, true}, FallbackCase{110, true},
                               FallbackCase{124, true}, FallbackCase{125, false}, FallbackCase{20, false}}) {
    const std::string what = std::to_string(c.row);
    ScriptedPlatform platform(80, 25);
    auto& console = platform.console;
    Fill(console, c.row, u'#');
    // The cursor below the window, as after the user scrolled the view up.
    console.SetCursorPosition(9, 140);
    console.SetWindowTop(100);
    console.FailAlways(ConsoleOp::WriteRowCharacters);
    const Snapshot before = Take(console);

    Program::RewriteLineWithoutMovingViewport(c.row, u"123456 My Bank", ConsoleColor::White);

    if (c.drawn) {
      // 14 characters plus 65 spaces fill the 79 cells; the last column keeps its fill.
      EXPECT_EQ(console.FullRow(c.row), u"123456 My Bank" + Spaces(65) + u"#") << what;
      EXPECT_EQ(console.TextColor(c.row, u"123456 My Bank"), ConsoleColor::White) << what;
    } else {
      EXPECT_EQ(console.FullRow(c.row), Repeat(u'#', 80)) << what;
      EXPECT_EQ(console.CallCount(ConsoleOp::SetCursorPosition), 1) << what;  // only the test's own
    }
    ExpectUnchanged(console, before, what);
  }
}

// Rows below 0 or above 32767 never go through the direct write. Row 32768 is still drawn by the
// cursor path when the window covers it (top 32760 shows 32760 to 32784), and not otherwise.
TEST(RowRewrite, RowsOutsideTheDirectRangeAreNeverWrittenDirectly) {
  struct Case {
    int row;
    int windowTop;
    bool drawn;
  };
  for (const Case c : {Case{-1, 0, false}, Case{32768, 0, false}, Case{32768, 32760, true}}) {
    const std::string what = std::to_string(c.row) + "@" + std::to_string(c.windowTop);
    ScriptedPlatform platform(80, 25);
    auto& console = platform.console;
    console.SetCursorPosition(0, c.windowTop + 3);
    console.SetWindowTop(c.windowTop);
    const Snapshot before = Take(console);

    Program::RewriteLineWithoutMovingViewport(c.row, u"far away", ConsoleColor::White);

    EXPECT_EQ(console.CallCount(ConsoleOp::WriteRowCharacters), 0) << what;
    // Only rows 0 and up are looked at on screen.
    if (c.row >= 0) {
      EXPECT_EQ(console.Row(c.row) == u"far away", c.drawn) << what;
    }
    ExpectUnchanged(console, before, what);
  }
}

// Each step of the cursor fallback is made to fail on one call. The call must swallow it and
// restore the snapshot, and a second call, with that fault spent, draws the row.
TEST(RowRewrite, FailureOfTheCursorFallbackIsContained) {
  for (ConsoleOp op : {ConsoleOp::Write, ConsoleOp::SetCursorPosition, ConsoleOp::GetCursorPosition,
                       ConsoleOp::SetForegroundColor}) {
    ScriptedPlatform platform(80, 25);
    auto& console = platform.console;
    console.SetCursorPosition(3, 10);
    console.FailAlways(ConsoleOp::WriteRowCharacters);
    const Snapshot before = Take(console);
    console.FailNthCall(op);

    EXPECT_NO_THROW(Program::RewriteLineWithoutMovingViewport(5, u"row", ConsoleColor::Red)) << ConsoleOpName(op);
    ExpectUnchanged(console, before, ConsoleOpName(op));

    // The next second tries again and draws.
    Program::RewriteLineWithoutMovingViewport(5, u"row", ConsoleColor::Red);
    EXPECT_EQ(console.Row(5), u"row") << ConsoleOpName(op);
  }
}

// A failure to restore the window top is ignored, and row 105 is still drawn through the cursor
// because it lies in the window 100 to 124.
TEST(RowRewrite, WindowRestoreFailureIsIgnored) {
  ScriptedPlatform platform(80, 25);
  auto& console = platform.console;
  console.SetCursorPosition(0, 140);
  console.SetWindowTop(100);
  console.FailAlways(ConsoleOp::WriteRowCharacters);
  console.FailAlways(ConsoleOp::SetWindowTop);
  EXPECT_NO_THROW(Program::RewriteLineWithoutMovingViewport(105, u"x", ConsoleColor::White));
  EXPECT_EQ(console.Row(105), u"x");
}

// RewriteLine cuts 90 z's to 79 in Green, puts the cursor back at column 20, row 6, and resets the
// colour. A failed Write is passed on as ConsoleError, yet the cursor and colour are still
// restored.
TEST(RowRewrite, RewriteLinePutsTheCursorBackAndPassesWriteFailuresOn) {
  ScriptedPlatform platform(80, 25);
  auto& console = platform.console;
  Fill(console, 2, u'#');
  console.SetCursorPosition(20, 6);

  Program::RewriteLine(2, Repeat(u'z', 90), ConsoleColor::Green);
  EXPECT_EQ(console.FullRow(2), Repeat(u'z', 79) + u"#");
  EXPECT_EQ(console.TextColor(2, Repeat(u'z', 79)), ConsoleColor::Green);
  EXPECT_EQ(console.Cursor().Left, 20);
  EXPECT_EQ(console.Cursor().Top, 6);
  EXPECT_TRUE(IsDefaultColour(console));

  console.FailNthCall(ConsoleOp::Write);
  EXPECT_THROW(Program::RewriteLine(2, u"fails", ConsoleColor::Red), Vorlane::ConsoleError);
  EXPECT_EQ(console.Cursor().Left, 20);
  EXPECT_EQ(console.Cursor().Top, 6);
  EXPECT_TRUE(IsDefaultColour(console));

  // A failure to put the cursor back is not reported.
  console.FailNthCall(ConsoleOp::SetCursorPosition, 2);
  EXPECT_NO_THROW(Program::RewriteLine(2, u"ok", ConsoleColor::Red));
  // "ok " shows the old z's past the new text were blanked rather than left in place.
  EXPECT_EQ(console.Row(2).substr(0, 3), u"ok ");
}

}  // namespace
