/*
 * Tests TerminalRenderer, which turns a ScreenModel into bytes for a terminal, and AttributeSgr,
 * which turns a colour attribute into SGR parameters. FakeTerminal replays those bytes into its
 * own grid of characters, attributes and combining marks, and fails on anything the renderer
 * should never send. ExpectShows then compares that grid and the cursor with the model's window.
 * The renderer remembers what it has sent, so a later Render sends only changes and sends nothing
 * when nothing changed. So that each delta lands on the screen it was computed against, every
 * frame is applied in order to the same FakeTerminal; a resize or Invalidate makes the next Render
 * paint everything again.
 */
#include "platform/TerminalRenderer.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <utility>
#include <string>
#include <vector>

#include "platform/Utf16.h"

namespace {
using namespace Vorlane;

// Just enough of a terminal to replay what the renderer sends: absolute
// moves, SGR colours, cursor visibility, UTF-8 text, autowrap off. Anything
// else (a stray control byte, an unknown sequence) fails the test.
struct FakeTerminal {
  // The grids start as '?' and attribute 0xFF, so any cell the renderer never paints fails the
  // comparison with the model.
  int width;
  int height;
  std::vector<std::u32string> text;
  std::vector<std::vector<std::uint16_t>> attrs;
  // The combining marks each cell shows over its character.
  std::map<std::pair<int, int>, std::u32string> marks;
  int row = 0;
  int column = 0;
  // The current colour; SGR 0 sets it back to 0x07.
  std::uint16_t pen = 0x07;
  bool cursorVisible = true;

  // w columns by h rows.
  FakeTerminal(int w, int h)
      : width(w), height(h), text(h, std::u32string(w, U'?')), attrs(h, std::vector<std::uint16_t>(w, 0xFF)) {}

  // Swaps bits 0 and 2 to turn an ANSI colour index into attribute bit order: ANSI 1 becomes 4,
  // ANSI 4 becomes 1, and 2 stays 2.
  static int FromAnsi(int a) { return ((a & 1) << 2) | (a & 2) | ((a & 4) >> 2); }

  void Apply(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
      auto b = static_cast<unsigned char>(bytes[i]);
      if (b == 0x1b) {
        // ASSERT in a void function returns from Apply on failure, so the rest of the bytes are
        // not replayed.
        ASSERT_LT(i + 1, bytes.size());
        ASSERT_EQ(bytes[i + 1], '[') << "only CSI sequences are sent";
        std::size_t j = i + 2;
        while (j < bytes.size() && ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';' || bytes[j] == '?')) ++j;
        ASSERT_LT(j, bytes.size());
        Csi(bytes.substr(i + 2, j - i - 2), bytes[j]);
        i = j + 1;
        continue;
      }
      ASSERT_GE(b, 0x20) << "raw control byte " << int(b) << " at " << i;
      ASSERT_NE(b, 0x7f);
      // The UTF-8 length comes from the lead byte: below 0x80 is 1, below 0xE0 is 2, below 0xF0 is
      // 3, and anything else is 4.
      std::u16string units = Utf8ToUtf16(bytes.substr(i, b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4));
      i += b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
      // Joins a surrogate pair into one code point; for example D83D and DE00 give 0x1F600.
      char32_t cp = units.size() == 2 ? 0x10000 + ((units[0] - 0xD800) << 10) + (units[1] - 0xDC00) : units[0];
      ASSERT_FALSE(cp >= 0x80 && cp <= 0x9f) << "C1 control sent";
      ASSERT_FALSE(cp == 0x061C || cp == 0x200E || cp == 0x200F || (cp >= 0x202A && cp <= 0x202E) ||
                   (cp >= 0x2066 && cp <= 0x2069))
          << "bidirectional control sent";
      ASSERT_LT(row, height);
      // Marks from U+0300 to U+036F attach to a cell without moving the cursor.
      if (cp >= 0x300 && cp <= 0x36F) {
        // A combining mark sits on the cell before the cursor, which at a
        // row's start is the last cell of the row above, as on a terminal.
        if (column > 0) {
          marks[{row, column - 1}] += cp;
        } else if (row > 0) {
          marks[{row - 1, width - 1}] += cp;
        }
        continue;
      }
      // A character written over a cell removes the marks that cell held.
      marks.erase({row, column});
      text[row][column] = cp;
      attrs[row][column] = pen;
      // The code points in these ranges take two cells, and the second cell is set to '\0' so
      // tests can see that it is covered.
      int cells = (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) || cp >= 0x1F300 ? 2 : 1;
      if (cells == 2 && column + 1 < width) text[row][column + 1] = U'\0';
      // Autowrap is off: the column stops at the last cell, and the next character overwrites that
      // cell.
      column = std::min(width - 1, column + cells);
    }
  }

  // Parameters are split on ';' and an empty field counts as 0, so "1;" gives {1, 0}. The loop
  // runs while start is at most the size, so an empty body gives {0}.
  void Csi(std::string_view params, char final) {
    std::vector<int> values;
    std::string body(params);
    bool isPrivate = !body.empty() && body[0] == '?';
    if (isPrivate) body.erase(0, 1);
    std::size_t start = 0;
    while (start <= body.size()) {
      std::size_t end = body.find(';', start);
      if (end == std::string::npos) end = body.size();
      values.push_back(end > start ? std::stoi(body.substr(start, end - start)) : 0);
      start = end + 1;
    }
    // Of the private modes only 25, cursor visibility, is tracked: 'h' shows the cursor and 'l'
    // hides it.
    if (isPrivate) {
      ASSERT_TRUE(final == 'h' || final == 'l');
      if (values[0] == 25) cursorVisible = final == 'h';
      return;
    }
    if (final == 'H') {
      // H takes 1-based row and column, and a missing or 0 value counts as 1.
      row = std::max(1, values[0]) - 1;
      column = values.size() > 1 ? std::max(1, values[1]) - 1 : 0;
      ASSERT_LT(row, height);
      ASSERT_LT(column, width);
    } else if (final == 'm') {
      // 30–37 set the low three foreground bits and 90–97 also set bit 8; 40–47 and 100–107 do the
      // same in the high nibble. For example, "93;44" gives 8|FromAnsi(3)=0x0E and then
      // FromAnsi(4)<<4, which is 0x1E.
      for (int v : values) {
        if (v == 0) pen = 0x07;
        else if (v >= 30 && v <= 37) pen = static_cast<std::uint16_t>((pen & 0xF0) | FromAnsi(v - 30));
        else if (v >= 90 && v <= 97) pen = static_cast<std::uint16_t>((pen & 0xF0) | 8 | FromAnsi(v - 90));
        else if (v >= 40 && v <= 47) pen = static_cast<std::uint16_t>((pen & 0x0F) | FromAnsi(v - 40) << 4);
        else if (v >= 100 && v <= 107) pen = static_cast<std::uint16_t>((pen & 0x0F) | (8 | FromAnsi(v - 100)) << 4);
        else FAIL() << "unexpected SGR " << v;
      }
    } else {
      FAIL() << "unexpected CSI final " << final;
    }
  }

  // Compares with the model's window (cells that are one column wide).
  void ExpectShows(const ScreenModel& model) {
    for (int r = 0; r < height; ++r) {
      for (int c = 0; c < width; ++c) {
        // Terminal row r is compared with model row WindowTop() + r.
        Cell cell = model.At(c, model.WindowTop() + r);
        ASSERT_EQ(text[r][c], static_cast<char32_t>(cell.Char)) << "row " << r << " column " << c;
        ASSERT_EQ(attrs[r][c], cell.Attribute) << "row " << r << " column " << c;
      }
    }
    CursorPosition cursor = model.Cursor();
    bool inWindow = cursor.Top >= model.WindowTop() && cursor.Top < model.WindowTop() + height;
    // The terminal cursor must be shown exactly when the model's cursor is visible and on a row
    // inside the window.
    EXPECT_EQ(cursorVisible, model.CursorVisible() && inWindow);
    if (cursorVisible) {
      EXPECT_EQ(row, cursor.Top - model.WindowTop());
      EXPECT_EQ(column, cursor.Left);
    }
  }
};

// In every case both foreground and background are sent, with 40 for a black background.
TEST(TerminalRendererTest, ColoursMapToSgrWithExplicitBlackBackground) {
  EXPECT_EQ(AttributeSgr(0x07), "37;40");
  EXPECT_EQ(AttributeSgr(0x01), "34;40");  // DarkBlue
  EXPECT_EQ(AttributeSgr(0x04), "31;40");  // DarkRed
  EXPECT_EQ(AttributeSgr(0x06), "33;40");  // DarkYellow
  EXPECT_EQ(AttributeSgr(0x08), "90;40");  // DarkGray
  EXPECT_EQ(AttributeSgr(0x0C), "91;40");  // Red
  EXPECT_EQ(AttributeSgr(0x0B), "96;40");  // Cyan
  EXPECT_EQ(AttributeSgr(0x0F), "97;40");
  EXPECT_EQ(AttributeSgr(0x1E), "93;44");
}

TEST(TerminalRendererTest, ControlCharactersAndEscapesReachTheTerminalOnlyAsSubstitutes) {
  ScreenModel model(40, 4, 50);
  using namespace std::string_literals;
  // The model stores visible substitutes in place of these, so the renderer sends them as plain
  // UTF-8 and Apply fails on any raw control or bidirectional control.
  model.Write(u"evil\x1b[2J\x1b]0;pwned\a\r\n\x9b" u"31m\x7f" u"\x00" u"end"s);
  model.WriteRowCharacters(2, u"\x1b[6n\x90q\x9c");
  model.WriteRowCharacters(3, u"\u202egnp.exe \u2066123456\u2069 \u200f\u061c");
  TerminalRenderer renderer;
  const Vorlane::WipingString bytes = renderer.Render(model);
  FakeTerminal terminal(40, 4);
  terminal.Apply(bytes);
  terminal.ExpectShows(model);
  // EF BF BD is U+FFFD in UTF-8.
  EXPECT_NE(bytes.find("\xef\xbf\xbdgnp.exe \xef\xbf\xbd" "123456"), std::string::npos);  // U+FFFD stands for each
  EXPECT_NE(bytes.find("evil\xe2\x90\x9b[2J"), std::string::npos);  // U+241B stands for ESC
  EXPECT_EQ(bytes.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(bytes.find('\a'), std::string::npos);
  EXPECT_EQ(bytes.find("\x1b]"), std::string::npos);
}

// Each of rows 0 to 24 gets 79 letters, leaving the last column blank.
TEST(TerminalRendererTest, OnlyChangedCellsAreSentAfterTheFirstFrame) {
  ScreenModel model(80, 25, 200);
  model.SetCursorVisible(false);
  for (int i = 0; i < 25; ++i) model.WriteRowCharacters(i, std::u16string(79, static_cast<char16_t>(u'a' + i % 26)));
  TerminalRenderer renderer;
  const Vorlane::WipingString first = renderer.Render(model);
  // The first frame paints every cell, so it is longer than one byte per cell of the 80-by-25
  // window.
  EXPECT_GT(first.size(), 80u * 25u);
  EXPECT_EQ(renderer.Render(model), "");

  model.WriteRowCharacters(7, u"aaaaXaaaaYa");
  const std::uint16_t white[1] = {0x0F};
  model.WriteRowAttributes(7, white);
  const Vorlane::WipingString delta = renderer.Render(model);
  // One row's changed cells fit within 40 bytes; a repaint of the whole 80-column row would not.
  EXPECT_LT(delta.size(), 40u) << testing::PrintToString(delta);
  FakeTerminal terminal(80, 25);
  // The delta is only correct on top of the first frame, so both are applied in order to one
  // terminal.
  terminal.Apply(first);
  terminal.Apply(delta);
  terminal.ExpectShows(model);
}

TEST(TerminalRendererTest, WideAndSurrogateTextNeverBreaksTheRowLayout) {
  ScreenModel model(6, 3, 10);
  // Each of these takes two cells, so the fourth does not fit in six columns and is dropped.
  model.WriteRowCharacters(0, u"\u65e5\u672c\u8a9e\u3067");  // four wide characters: only three fit in six columns
  // A lone high surrogate shows as U+FFFD, and the emoji is one wide code point taking two cells;
  // the last column stays blank.
  model.WriteRowCharacters(1, std::u16string(u"a") + char16_t(0xD800) + u"b\U0001F600");
  model.WriteRowCharacters(2, u"xyz");
  model.SetCursorVisible(false);
  TerminalRenderer renderer;
  const Vorlane::WipingString bytes = renderer.Render(model);
  FakeTerminal terminal(6, 3);
  terminal.Apply(bytes);
  // A wide character's second cell holds '\0' on FakeTerminal.
  EXPECT_EQ(terminal.text[0], std::u32string(U"\u65e5\0\u672c\0\u8a9e\0", 6));
  EXPECT_EQ(terminal.text[1].substr(0, 5), std::u32string(U"a\uFFFDb\U0001F600\0", 5));
  EXPECT_EQ(terminal.text[1][5], U' ');
  EXPECT_EQ(terminal.text[2], U"xyz   ");
  // A row that held wide characters is repainted whole once it changes back.
  model.WriteRowCharacters(0, u"abcdef");
  // Row 0 held wide characters, so the whole row must be painted again; otherwise stale cells
  // would stay on screen.
  terminal.Apply(renderer.Render(model));
  EXPECT_EQ(terminal.text[0], U"abcdef");
}

// A combining mark typed right after a character in a row's last column
// lands at the start of the next row, and Backspace blanks that cell. On the
// terminal the mark must be where the buffer holds it, so that blanking the
// cell takes it off the screen.
TEST(TerminalRendererTest, AMarkThatStartsARowStaysOnThatRow) {
  // The cursor starts at column 28 of row 1, so 'a' and 'e' fill the last two columns and the mark
  // starts row 2.
  ScreenModel model(30, 4, 10);
  model.SetCursor(28, 1);
  model.Write(u"ae\u0301");
  ASSERT_EQ(model.Cursor().Top, 2);
  TerminalRenderer renderer;
  FakeTerminal terminal(30, 4);
  terminal.Apply(renderer.Render(model));
  // The mark must sit on row 2, column 0, where the model holds it. FakeTerminal puts a mark sent
  // at a row's start on the last cell of the row above, so the expected map shows the renderer did
  // not leave it attached to the 'e'.
  EXPECT_EQ(terminal.text[1].substr(28), U"ae");
  EXPECT_EQ((terminal.marks), (std::map<std::pair<int, int>, std::u32string>{{{2, 0}, U"\u0301"}}));

  // Taken back as a line prompt takes back a character.
  model.Backspace();
  // Backspace, space and Backspace blank the cell holding the mark, as a line prompt does.
  model.Write(u" ");
  model.Backspace();
  terminal.Apply(renderer.Render(model));
  // FakeTerminal removes a mark only when a character is written over its cell, so an empty map
  // means the renderer painted that cell again.
  EXPECT_TRUE(terminal.marks.empty());
  EXPECT_EQ(terminal.text[1].substr(28), U"ae");
  EXPECT_EQ(terminal.text[2], std::u32string(30, U' '));
}

TEST(TerminalRendererTest, FollowsAnyScriptOfScreenChanges) {
  // A fixed seed makes the random script the same on every run.
  std::mt19937 random(12345);
  ScreenModel model(30, 8, 60);
  TerminalRenderer renderer;
  FakeTerminal terminal(30, 8);
  const std::u16string pieces[] = {u"hello", u"\u2500\u2500\u2500", u"  [1]  Add Entry", u"x", std::u16string(45, u'#')};
  // The 45-character run is wider than the 30-column model, so Write wraps it and a row write is
  // cut at the row's end.
  for (int step = 0; step < 400; ++step) {
    switch (random() % 10) {
      case 0: model.NewLine(); break;
      case 1: model.SetForeground(static_cast<ConsoleColor>(random() % 16)); break;
      case 2: model.ResetColor(); break;
      case 3: model.SetCursor(static_cast<int>(random() % 30), static_cast<int>(random() % 60)); break;
      case 4: model.WriteRowCharacters(static_cast<int>(random() % 60), pieces[random() % 5]); break;
      case 5: model.SetCursorVisible(random() % 2 == 0); break;
      case 6: if (random() % 8 == 0) model.Clear(); break;
      // 52 is the last valid window top for a 60-row buffer with an 8-row window.
      case 7: if (random() % 4 == 0) model.SetWindowTop(static_cast<int>(random() % 53)); break;
      default: model.Write(pieces[random() % 5]); break;
    }
    // Rendering about one step in three makes many frames carry several changes at once.
    if (random() % 3 == 0) {
      terminal.Apply(renderer.Render(model));
      ASSERT_NO_FATAL_FAILURE(terminal.ExpectShows(model)) << "step " << step;
    }
  }
  // A resize repaints at the new size.
  model.Resize(20, 5);
  // A fresh terminal at the new size starts as '?' everywhere, so it matches only if the renderer
  // paints every cell after the resize.
  FakeTerminal smaller(20, 5);
  smaller.Apply(renderer.Render(model));
  smaller.ExpectShows(model);
  // After Invalidate (a resume), everything is painted again.
  renderer.Invalidate();
  // After Invalidate the renderer no longer relies on what it sent, so a blank terminal must end
  // up showing the whole model.
  FakeTerminal fresh(20, 5);
  fresh.Apply(renderer.Render(model));
  fresh.ExpectShows(model);
}

}  // namespace
