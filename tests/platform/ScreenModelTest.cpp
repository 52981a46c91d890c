#include "platform/ScreenModel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
using namespace Vorlane;

std::u16string Trimmed(const ScreenModel& model, int row) {
  std::u16string text = model.RowText(row);
  text.erase(text.find_last_not_of(u' ') + 1);
  return text;
}

// As on a terminal: the last column holds the cursor until the next
// character, so a row as wide as the window ended by a new line takes one
// row, not two. Each case writes its pieces in turn ("\n" is a new line)
// from its start in a 10-column model.
TEST(ScreenModelTest, TheLastColumnWrapsOnlyWhenTheNextCharacterComes) {
  struct Case {
    const char* name;
    CursorPosition start;
    std::vector<std::u16string> pieces;
    std::vector<std::u16string> rows;  // from the start's row on
    CursorPosition cursor;
    bool pending;
  };
  const Case cases[] = {
      {"a row as wide as the window", {0, 0}, {u"0123456789"}, {u"0123456789", u""}, {9, 0}, true},
      {"ended by a new line", {0, 0}, {u"0123456789", u"\n", u"x"}, {u"0123456789", u"x"}, {1, 1}, false},
      {"a longer text", {1, 0}, {u"abcdefghijKL"}, {u" abcdefghi", u"jKL"}, {3, 1}, false},
      {"in pieces", {8, 0}, {u"ab", u"c"}, {u"        ab", u"c"}, {1, 1}, false},
      {"in pieces, up to the edge", {8, 0}, {u"a", u"b"}, {u"        ab", u""}, {9, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenModel model(10, 5, 50);
    model.SetCursor(c.start.Left, c.start.Top);
    for (const std::u16string& piece : c.pieces) {
      if (piece == u"\n") {
        model.NewLine();
      } else {
        model.Write(piece);
      }
    }
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      EXPECT_EQ(Trimmed(model, c.start.Top + static_cast<int>(i)), c.rows[i]) << "row " << i;
    }
    EXPECT_EQ(model.Cursor().Left, c.cursor.Left);
    EXPECT_EQ(model.Cursor().Top, c.cursor.Top);
    EXPECT_EQ(model.WrapPending(), c.pending);
  }
  // A cursor move forgets the wrap: the next character lands where the cursor was put.
  ScreenModel model(10, 5, 50);
  model.Write(u"0123456789");
  model.SetCursor(9, 0);
  model.Write(u"Z");
  EXPECT_EQ(Trimmed(model, 0), u"012345678Z");
  EXPECT_EQ(Trimmed(model, 1), u"");
}

// A character taken back from the last column: one Backspace puts the
// cursor over it, so a prompt's Backspace, space, Backspace blanks it and
// leaves the cursor there.
TEST(ScreenModelTest, BackspaceFromAPendingWrapStaysOnTheLastColumn) {
  ScreenModel model(10, 5, 50);
  model.SetCursor(5, 2);
  model.Write(u"abcde");
  model.Backspace();
  model.Write(u" ");
  model.Backspace();
  EXPECT_EQ(Trimmed(model, 2), u"     abcd");
  EXPECT_EQ(model.Cursor().Left, 9);
  EXPECT_EQ(model.Cursor().Top, 2);
  model.Write(u"E");
  EXPECT_EQ(Trimmed(model, 2), u"     abcdE");
  EXPECT_EQ(model.Cursor().Top, 2);
  // A resize forgets the wrap too; the cursor keeps its cell.
  model.Resize(12, 5);
  EXPECT_FALSE(model.WrapPending());
  model.Write(u"F");
  EXPECT_EQ(Trimmed(model, 2), u"     abcdF");
}

TEST(ScreenModelTest, WritingPastTheLastBufferRowShiftsTheBufferUp) {
  ScreenModel model(8, 3, 5);
  for (char16_t c = u'0'; c <= u'6'; ++c) {
    model.Write(std::u16string(u"r") + c);
    model.NewLine();
  }
  // Seven lines and a trailing new line in a 5-row buffer: rows r3..r6, then the cursor's empty row.
  EXPECT_EQ(Trimmed(model, 0), u"r3");
  EXPECT_EQ(Trimmed(model, 3), u"r6");
  EXPECT_EQ(Trimmed(model, 4), u"");
  EXPECT_EQ(model.Cursor().Top, 4);
  EXPECT_EQ(model.WindowTop(), 2);
  // Wrapping in the last row shifts too, once a character goes past its end.
  model.Write(u"12345678");
  EXPECT_EQ(Trimmed(model, 4), u"12345678");
  model.Write(u"z");
  EXPECT_EQ(Trimmed(model, 3), u"12345678");
  EXPECT_EQ(Trimmed(model, 4), u"z");
}

TEST(ScreenModelTest, WindowMovesTheLeastAmountToShowTheCursor) {
  ScreenModel model(20, 25, 1000);
  struct Step {
    int top;
    int expectedWindowTop;
  };
  for (Step step : {Step{10, 0}, Step{24, 0}, Step{25, 1}, Step{200, 176}, Step{190, 176}, Step{150, 150}, Step{0, 0}}) {
    model.SetCursor(3, step.top);
    EXPECT_EQ(model.WindowTop(), step.expectedWindowTop) << "cursor row " << step.top;
  }
  model.SetCursor(0, 24);
  model.NewLine();
  EXPECT_EQ(model.WindowTop(), 1);
  model.SetCursor(0, 1);
  model.Backspace();  // to the end of the row above, which is outside the window
  EXPECT_EQ(model.Cursor().Left, 19);
  EXPECT_EQ(model.Cursor().Top, 0);
  EXPECT_EQ(model.WindowTop(), 0);
  model.Backspace();
  model.SetCursor(0, 0);
  model.Backspace();  // nowhere to go
  EXPECT_EQ(model.Cursor().Left, 0);
  EXPECT_EQ(model.Cursor().Top, 0);
}

TEST(ScreenModelTest, PositionsOutsideTheBufferFail) {
  ScreenModel model(20, 10, 100);
  EXPECT_THROW(model.SetCursor(20, 0), ConsoleError);
  EXPECT_THROW(model.SetCursor(-1, 0), ConsoleError);
  EXPECT_THROW(model.SetCursor(0, 100), ConsoleError);
  EXPECT_THROW(model.SetWindowTop(91), ConsoleError);
  EXPECT_THROW(model.SetWindowTop(-1), ConsoleError);
  model.SetWindowTop(90);
  EXPECT_EQ(model.WindowTop(), 90);
  EXPECT_EQ(model.Cursor().Top, 0);  // scrolling the window leaves the cursor
  EXPECT_THROW(model.WriteRowCharacters(100, u"x"), ConsoleError);
  EXPECT_THROW(model.WriteRowCharacters(-1, u"x"), ConsoleError);
}

TEST(ScreenModelTest, DirectRowWritesMoveNeitherCursorNorWindowAndStopAtTheRowEnd) {
  ScreenModel model(10, 5, 100);
  model.SetCursor(4, 2);
  model.SetForeground(ConsoleColor::Red);
  EXPECT_EQ(model.WriteRowCharacters(50, u"abcdefghijklmno"), 10);
  const std::uint16_t attrs[] = {0x0F, 0x0F, 0x1C};
  EXPECT_EQ(model.WriteRowAttributes(50, attrs), 3);
  EXPECT_EQ(model.WriteRowCharacters(3, u"abc", 2), 2);  // a capped write reports its count
  EXPECT_EQ(model.Cursor().Left, 4);
  EXPECT_EQ(model.Cursor().Top, 2);
  EXPECT_EQ(model.WindowTop(), 0);
  EXPECT_EQ(model.Foreground(), ConsoleColor::Red);
  EXPECT_EQ(model.RowText(50), u"abcdefghij");
  EXPECT_EQ(model.At(0, 50).Attribute, 0x0F);
  EXPECT_EQ(model.At(2, 50).Attribute, 0x1C);
  EXPECT_EQ(model.At(3, 50).Attribute, kDefaultAttribute);  // characters keep the cell's colour
  EXPECT_EQ(model.RowText(3), u"ab        ");
}

TEST(ScreenModelTest, ControlCharactersAreStoredAsVisibleSubstitutes) {
  ScreenModel model(40, 5, 20);
  model.Write(u"a\x1b[31mb\a\r\n\t\x7f\x9b" u"c");
  model.Write(std::u16string(u"\0z", 2));
  EXPECT_EQ(Trimmed(model, 0), u"a\u241b[31mb\u2407\u240d\u240a\u2409\u2421\ufffdc\u2400z");
  EXPECT_EQ(model.Cursor().Top, 0);  // no control took effect
  model.WriteRowCharacters(1, u"\x1b]0;title\a");
  EXPECT_EQ(Trimmed(model, 1), u"\u241b]0;title\u2407");
  for (char16_t c = 0; c < 0xA0; ++c) {
    char16_t shown = VisibleSubstitute(c);
    EXPECT_FALSE(shown < 0x20 || (shown >= 0x7F && shown <= 0x9F)) << int(c);
  }
  EXPECT_EQ(VisibleSubstitute(u'\u00e9'), u'\u00e9');
}

// A terminal that reorders text would draw the rest of a row, code digits
// included, in an order chosen by a name from a vault or backup.
TEST(ScreenModelTest, BidirectionalControlsAreStoredAsVisibleStandIns) {
  const char16_t controls[] = {0x061C, 0x200E, 0x200F, 0x202A, 0x202B, 0x202C,
                               0x202D, 0x202E, 0x2066, 0x2067, 0x2068, 0x2069};
  for (char16_t c : controls) {
    SCOPED_TRACE(int(c));
    ScreenModel model(20, 5, 20);
    model.Write(std::u16string(u"a") + c + u"b");
    model.WriteRowCharacters(1, std::u16string(1, c) + u"123456");
    EXPECT_EQ(Trimmed(model, 0), u"a\ufffdb");
    EXPECT_EQ(Trimmed(model, 1), u"\ufffd123456");
    EXPECT_EQ(model.Cursor().Left, 3);  // one cell each: the row layout holds
  }
  // Their neighbours are ordinary text and stay as they are.
  for (char16_t c : {char16_t(0x061B), char16_t(0x200D), char16_t(0x2029), char16_t(0x202F), char16_t(0x2065),
                     char16_t(0x206A)}) {
    EXPECT_EQ(VisibleSubstitute(c), c) << int(c);
  }
}

// Rows are tested and copied in steps of several units, the last step of a
// long text overlapping the one before and a short text unit by unit: a
// control anywhere in a text of any length is caught, by both kinds of write,
// and text between the ranges the test looks at stays as it is.
TEST(ScreenModelTest, AControlAtAnyPositionOfAnyLengthIsStoredAsItsStandIn) {
  for (std::size_t length = 1; length <= 40; ++length) {
    for (std::size_t at = 0; at < length; ++at) {
      for (const char16_t control : {char16_t(0x1B), char16_t(0x9B), char16_t(0x202E)}) {
        SCOPED_TRACE(testing::Message() << length << " " << at << " " << int(control));
        std::u16string text(length, u'x');
        text[at] = control;
        std::u16string expected(length, u'x');
        expected[at] = VisibleSubstitute(control);
        ScreenModel model(60, 5, 10);
        model.WriteRowCharacters(1, text);
        EXPECT_EQ(model.RowText(1).substr(0, length), expected);
        model.Write(text);
        EXPECT_EQ(model.RowText(0).substr(0, length), expected);
      }
    }
  }
  ScreenModel model(60, 5, 10);
  const std::u16string plain = u"Caf\u00e9 \u2026 \u25A0\u00B7 \u200D\u2029\u206A 123456 \u0100";
  model.WriteRowCharacters(0, plain);
  EXPECT_EQ(Trimmed(model, 0), plain);
}

// The coarse screen decides whether the exact rule looks at a row at all:
// every unit, at every position of a block of eight (and of a longer text
// whose last step overlaps the one before), must come out as its stand-in.
// A bound of the screen that drifts from the rule lets that unit through raw.
TEST(ScreenModelTest, EveryUnitAtEveryPositionOfABlockComesOutAsTheRuleSays) {
  ScreenModel model(16, 5, 10);
  for (const std::size_t length : {std::size_t{8}, std::size_t{11}}) {
    std::u16string text(length, u'x');
    for (std::uint32_t unit = 0; unit <= 0xFFFF; ++unit) {
      const auto c = static_cast<char16_t>(unit);
      ASSERT_TRUE(!NeedsVisibleSubstitute(c) || MayNeedVisibleSubstitute(c)) << unit;
      for (std::size_t at = 0; at < length; ++at) {
        text[at] = c;
        model.WriteRowCharacters(0, text);
        text[at] = u'x';
        for (std::size_t k = 0; k < length; ++k) {
          const char16_t expected = k == at ? VisibleSubstitute(c) : u'x';
          if (model.At(static_cast<int>(k), 0).Char != expected) {
            FAIL() << "unit " << unit << " at " << at << " of " << length << ": cell " << k;
          }
        }
      }
    }
  }
}

// A row grown by a longer write keeps the characters and colours it had.
TEST(ScreenModelTest, AGrowingRowKeepsItsCellsAndTheNewOnesAreBlank) {
  ScreenModel model(40, 5, 10);
  const std::uint16_t attributes[] = {0x1C, 0x2A, 0x3B};
  model.WriteRowCharacters(2, u"abc");
  model.WriteRowAttributes(2, attributes);
  model.SetCursor(20, 2);
  model.SetForeground(ConsoleColor::Yellow);
  model.Write(u"xyz");
  EXPECT_EQ(Trimmed(model, 2), u"abc                 xyz");
  EXPECT_EQ(model.At(1, 2).Attribute, 0x2A);
  EXPECT_EQ(model.At(2, 2).Attribute, 0x3B);
  EXPECT_EQ(model.At(3, 2), Cell{});
  EXPECT_EQ(model.At(19, 2), Cell{});
  EXPECT_EQ(model.At(21, 2).Attribute, MakeAttribute(ConsoleColor::Yellow));
  EXPECT_EQ(model.At(23, 2), Cell{});
}

TEST(ScreenModelTest, ResizeKeepsRowsClampsTheColumnAndShowsTheCursor) {
  ScreenModel model(20, 10, 200);
  model.Write(u"0123456789abcdefghi");
  model.SetCursor(15, 40);
  ASSERT_EQ(model.WindowTop(), 31);
  auto generation = model.RepaintGeneration();

  model.Resize(8, 5);
  EXPECT_EQ(model.Cursor().Left, 7);
  EXPECT_EQ(model.Cursor().Top, 40);
  EXPECT_EQ(model.WindowTop(), 36);
  EXPECT_EQ(model.RowText(0), u"01234567");
  EXPECT_GT(model.RepaintGeneration(), generation);

  // Widening again shows the row's content as it was: no reflow, nothing lost.
  model.Resize(30, 50);
  EXPECT_EQ(Trimmed(model, 0), u"0123456789abcdefghi");
  EXPECT_EQ(model.Cursor().Left, 7);
  EXPECT_EQ(model.Cursor().Top, 40);
  EXPECT_EQ(model.WindowTop(), 36);  // already shows the cursor: stays

  // A window taller than the buffer makes the buffer grow with it.
  model.Resize(30, 300);
  EXPECT_EQ(model.BufferHeight(), 300);
  EXPECT_EQ(model.WindowTop(), 0);
}

TEST(ScreenModelTest, ClearAndColours) {
  ScreenModel model(10, 5, 100);
  model.SetForeground(ConsoleColor::Yellow);
  model.Write(u"ab");
  EXPECT_EQ(model.At(1, 0).Attribute, 0x0E);
  model.ResetColor();
  model.Write(u"c");
  EXPECT_EQ(model.At(2, 0).Attribute, kDefaultAttribute);
  model.SetCursor(0, 60);
  model.Clear();
  EXPECT_EQ(model.RowText(0), std::u16string(10, u' '));
  EXPECT_EQ(model.Cursor().Top, 0);
  EXPECT_EQ(model.WindowTop(), 0);
  EXPECT_EQ(model.UsedRows(), 0);
}

}  // namespace
