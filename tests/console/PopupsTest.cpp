/*
 * Checks the popup functions against a scripted console: each test builds a ScriptedPlatform with
 * a given window size, queues keys, calls one Show…Popup function and then reads the drawn rows,
 * colours and cursor back from that console. The geometry tests find the box by its top-left
 * corner character and compare its place, width and borders with a table of expected numbers. The
 * other tests cover how each popup answers keys, how it cuts or wraps long text, how it checks its
 * arguments, and how a failing console operation reaches the caller. OpenAndClose reaches the
 * console through CurrentConsole, so every caller constructs a ScriptedPlatform first.
 */
#include <gtest/gtest.h>

#include <functional>

#include "KitTestSupport.h"
#include "console/Popups.h"
#include "kit/ScriptedConsole.h"
#include "platform/Errors.h"
#include "platform/Utf16.h"

namespace {

using Vorlane::ConsoleColor;
using Vorlane::ConsoleOp;
using Vorlane::ScriptedConsole;
using Vorlane::ScriptedPlatform;
namespace Key = Vorlane::ConsoleKey;
using namespace KitTest;

// Selection2 opens the selection popup with the two options held in `two` inside OpenAndClose.
enum class Popup { Message, Confirm, Selection2, Text, TextWithHint, Password };

// Opens the popup and closes it with Esc (any key for the message).
void OpenAndClose(Popup popup) {
  // The static_cast is only valid while a ScriptedPlatform is alive and has made its console the
  // current one.
  auto& console = static_cast<ScriptedConsole&>(Vorlane::CurrentConsole());
  // The single Escape is queued before the popup opens; the message popup closes on any key and
  // the others close on Escape, so each call returns after one key.
  console.QueueKey(Key::Escape);
  const std::vector<std::u16string> two = {u"Plain", u"Encrypted"};
  // An out parameter for the selection popup; its value is not checked by the geometry tests.
  std::int32_t selected = -1;
  switch (popup) {
    case Popup::Message: Program::ShowMessagePopup(u"Title", u"Message", ConsoleColor::Red); break;
    case Popup::Confirm: Program::ShowConfirmPopup(u"Title", u"Message", u"Yes", u"No"); break;
    case Popup::Selection2: Program::ShowSelectionPopup(u"Title", u"Sub", two, 0, selected); break;
    case Popup::Text: Program::ShowTextInputPopup(u"Title", u"Sub", u"Label", std::nullopt, std::nullopt); break;
    case Popup::TextWithHint: Program::ShowTextInputPopup(u"Title", u"Sub", u"Label", std::nullopt, u"Hint"); break;
    case Popup::Password: Program::ShowPasswordInputPopup(u"Title", u"Sub", u"Label"); break;
  }
}

// Box heights in rows, borders included, used to find the bottom border row. The 11 for
// TextWithHint is two rows more than Text, as TextInputHintOnlyWhenItHoldsMoreThanWhiteSpace shows
// (top 9 and bottom 19, against top 10 and bottom 18).
int RowsOf(Popup popup) {
  switch (popup) {
    case Popup::Message: return 7;
    case Popup::Confirm: return 8;
    case Popup::Selection2: return 9;
    case Popup::Text: return 9;
    case Popup::TextWithHint: return 11;
    case Popup::Password: return 8;
  }
  // Reached only for a value outside the enumerators.
  return 0;
}

// Where the box's top-left corner stands and how wide its top border is.
struct Box {
  // The defaults (-1, -1, 0) are what FindBox returns when no corner is found.
  int left = -1;
  int top = -1;
  int width = 0;
};
// Takes the first row holding a top-left corner, its column as left, and counts the width up to
// the first top-right corner after it inclusive: a corner at 19 and one at 100 give 82. When the
// right corner is cut off, as in a 40-column window, the width is 0.
Box FindBox(const ScriptedConsole& console) {
  const int row = console.FindRow(u"\u250C");
  if (row < 0) return {};
  const std::u16string text = console.Row(row);
  const auto left = text.find(u'\u250C');
  const auto right = text.find(u'\u2510', left);
  return {static_cast<int>(left), row, right == std::u16string::npos ? 0 : static_cast<int>(right - left + 1)};
}

// windowTop is the buffer row the window is scrolled to, and the expected left and top are buffer
// coordinates, so a scrolled window shifts expectTop by windowTop.
struct GeometryCase {
  Popup popup;
  int width;
  int height;
  int windowTop;
  int expectLeft;
  int expectTop;
  int expectWidth;
};

class PopupGeometry : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(PopupGeometry, BoxIsSizedAndCentredInTheWindow) {
  const GeometryCase c = GetParam();
  ScriptedPlatform platform(c.width, c.height);
  auto& console = platform.console;
  // Moving the cursor to the window's would-be last row first makes the window's top land on
  // windowTop; the next move then puts the cursor on that top row while it is still in view.
  if (c.windowTop > 0) console.SetCursorPosition(0, c.windowTop + c.height - 1);  // window follows
  console.SetCursorPosition(0, c.windowTop);

  OpenAndClose(c.popup);

  const Box box = FindBox(console);
  EXPECT_EQ(box.left, c.expectLeft);
  EXPECT_EQ(box.top, c.expectTop);
  EXPECT_EQ(box.width, c.expectWidth);
  // The bottom border row: for the message popup at 120x30 this is 11 + 7 - 1 = 17.
  const int last = c.expectTop + RowsOf(c.popup) - 1;
  const std::u16string bottom = console.Row(last);
  EXPECT_EQ(bottom, Spaces(c.expectLeft) + u"\u2514" + Repeat(u'\u2500', c.expectWidth - 2) + u"\u2518");
  // Each row between the borders must start with a side border and a space at left and end with a
  // space and a side border at left + width - 2.
  for (int row = c.expectTop + 1; row < last; ++row) {
    const std::u16string text = console.FullRow(row);
    EXPECT_EQ(text.substr(static_cast<std::size_t>(c.expectLeft), 2), u"\u2502 ") << row;
    EXPECT_EQ(text.substr(static_cast<std::size_t>(c.expectLeft + c.expectWidth - 2), 2), u" \u2502") << row;
  }
  // Both left corners are drawn in DarkGray.
  EXPECT_EQ(console.ColorAt(c.expectLeft, c.expectTop), ConsoleColor::DarkGray);
  EXPECT_EQ(console.ColorAt(c.expectLeft, last), ConsoleColor::DarkGray);
  // Searching from the row below the top finds no second top-left corner, so only one box was
  // drawn.
  EXPECT_EQ(console.FindRow(u"\u250C", c.expectTop + 1), -1);  // one box only
  // Once the popup has closed, the console must be back in its default colours.
  EXPECT_TRUE(IsDefaultColour(console));
}

// In every row the left is (window width - box width) / 2: for the message popup (120 - 82) / 2 =
// 19, and for the 60-column one (60 - 58) / 2 = 1. At 60 columns Confirm and Selection2 are 56
// wide, while Message, Text and Password come out at 58.
INSTANTIATE_TEST_SUITE_P(
    Windows, PopupGeometry,
    ::testing::Values(
        // 120 x 30 at the buffer's top.
        GeometryCase{Popup::Message, 120, 30, 0, 19, 11, 82}, GeometryCase{Popup::Confirm, 120, 30, 0, 24, 11, 72},
        GeometryCase{Popup::Selection2, 120, 30, 0, 22, 10, 76}, GeometryCase{Popup::Text, 120, 30, 0, 17, 10, 86},
        GeometryCase{Popup::TextWithHint, 120, 30, 0, 17, 9, 86},
        GeometryCase{Popup::Password, 120, 30, 0, 21, 10, 78},
        // 60 wide: width minus 4 is 56.
        GeometryCase{Popup::Message, 60, 30, 0, 1, 11, 58}, GeometryCase{Popup::Confirm, 60, 30, 0, 2, 11, 56},
        GeometryCase{Popup::Selection2, 60, 30, 0, 2, 10, 56}, GeometryCase{Popup::Text, 60, 30, 0, 1, 10, 58},
        GeometryCase{Popup::Password, 60, 30, 0, 1, 10, 58},
        // A window scrolled far down the buffer.
        GeometryCase{Popup::Message, 120, 30, 300, 19, 311, 82},
        GeometryCase{Popup::Selection2, 120, 30, 300, 22, 310, 76},
        GeometryCase{Popup::Password, 120, 30, 5000, 21, 5010, 78},
        // A window shorter than the box: the box starts at the window's top.
        GeometryCase{Popup::Confirm, 120, 6, 40, 24, 40, 72}));

// 40 columns: every popup takes its minimum width from column 0, and each
// of its rows is cut short of the window's last column instead of wrapping
// onto the row below.
TEST(Popups, NarrowWindowUsesMinimumWidthsFromColumnZero) {
  // TextWithHint is left out of this loop; the other five share the row checks below.
  for (const Popup popup : {Popup::Message, Popup::Confirm, Popup::Selection2, Popup::Text, Popup::Password}) {
    ScriptedPlatform platform(40, 30);
    auto& console = platform.console;
    OpenAndClose(popup);
    const int top = console.FindRow(u"\u250C");
    ASSERT_GE(top, 0);
    // At 40 columns the top row is a corner and 38 dashes, with column 39 left blank where the
    // right corner would go.
    EXPECT_EQ(console.FullRow(top), u"\u250C" + Repeat(u'\u2500', 38) + u" ");
    EXPECT_EQ(console.Row(top + 1), u"\u2502 Title");
    const int bottom = top + RowsOf(popup) - 1;
    for (int row = top + 1; row < bottom; ++row) EXPECT_EQ(console.FullRow(row).substr(0, 2), u"\u2502 ") << row;
    EXPECT_EQ(console.FullRow(bottom), u"\u2514" + Repeat(u'\u2500', 38) + u" ");
    // The rows just above and below the box stay empty, which shows that no border row wrapped
    // onto them.
    EXPECT_EQ(console.Row(top - 1), u"");
    EXPECT_EQ(console.Row(bottom + 1), u"");
  }
}

// Each pass makes one geometry read fail on every call; with the cursor at row 500 the box still
// lands at (0, 0), so the window top goes unused whenever any of these reads fails.
TEST(Popups, UnreadableGeometryPutsTheBoxAtTheBufferTopLeft) {
  for (ConsoleOp op : {ConsoleOp::WindowWidth, ConsoleOp::WindowTop, ConsoleOp::WindowHeight}) {
    ScriptedPlatform platform(120, 30);
    auto& console = platform.console;
    console.SetCursorPosition(0, 500);
    console.FailAlways(op);

    OpenAndClose(Popup::Message);

    const Box box = FindBox(console);
    EXPECT_EQ(box.left, 0) << Vorlane::ConsoleOpName(op);
    EXPECT_EQ(box.top, 0) << Vorlane::ConsoleOpName(op);
    // Without a readable width the box is 80 - 4 wide.
    EXPECT_EQ(box.width, op == ConsoleOp::WindowWidth ? 76 : 82) << Vorlane::ConsoleOpName(op);
  }
}

TEST(Popups, BoxThatWouldPassTheBufferEndIsLiftedOntoIt) {
  // The window is 5 rows high, and the test treats the buffer as ending at row 7.
  ScriptedPlatform platform(120, 5, 8);
  auto& console = platform.console;
  console.SetCursorPosition(0, 7);  // window rows 3..7
  ASSERT_EQ(console.CurrentWindowTop(), 3);

  EXPECT_NO_THROW(OpenAndClose(Popup::Message));

  // The 7-row message box would reach row 9 from window top 3; lifted to top 1, its bottom border
  // sits on row 1 + 7 - 1 = 7.
  EXPECT_EQ(FindBox(console).top, 1);
  EXPECT_EQ(console.Row(7).substr(19, 1), u"\u2514");
}

TEST(Popups, MessageRowsCutLongTextsAndShowColours) {
  ScriptedPlatform platform(120, 30);
  auto& console = platform.console;
  console.QueueKeys(u"x");
  // An 81-character title; only the first 78, the inner width of an 82-wide box, are drawn, so
  // "CUT" is dropped.
  const std::u16string title = Repeat(u'T', 78) + u"CUT";
  const std::u16string message = Repeat(u'm', 78);  // exactly the inner width

  Program::ShowMessagePopup(title, message, ConsoleColor::Red);

  // The 120x30 message box is seven rows from row 11: title on 12, message on 14, prompt on 16.
  const auto rows = Rows(console, 11, 7);
  EXPECT_EQ(rows[1], Spaces(19) + u"\u2502 " + Repeat(u'T', 78) + u" \u2502");
  EXPECT_EQ(rows[2], Spaces(19) + u"\u2502 " + Spaces(78) + u" \u2502");
  EXPECT_EQ(rows[3], Spaces(19) + u"\u2502 " + message + u" \u2502");
  // The 26-character prompt is padded with 52 spaces to fill the 78-cell inner width.
  EXPECT_EQ(rows[5], Spaces(19) + u"\u2502 " + u"Press any key to continue." + Spaces(52) + u" \u2502");
  EXPECT_EQ(console.TextColor(12, Repeat(u'T', 78)), ConsoleColor::White);
  EXPECT_EQ(console.TextColor(14, message), ConsoleColor::Red);
  EXPECT_EQ(console.TextColor(16, u"Press any key to continue."), ConsoleColor::DarkGray);
  EXPECT_EQ(console.ColorAt(19, 14), ConsoleColor::DarkGray);
  // The single queued key was consumed, and no other was read.
  EXPECT_EQ(console.PendingEvents(), 0u);
}

// keys are fed in order, result is the expected return value, and choiceRow is the expected text
// of the choice row.
struct ConfirmCase {
  std::vector<int> keys;
  bool result;
  std::u16string choiceRow;
};

TEST(Popups, ConfirmationToggleTable) {
  const std::u16string first = u"> Overwrite      Cancel";
  const std::u16string second = u"  Overwrite    > Cancel";
  // Either arrow switches the highlight between the two choices, Enter returns true only on the
  // first, Escape returns false whichever is highlighted, and the down arrow, space and a letter
  // key change nothing.
  const std::vector<ConfirmCase> cases = {
      {{Key::Enter}, true, first},
      {{Key::RightArrow, Key::Enter}, false, second},
      {{Key::RightArrow, Key::LeftArrow, Key::Enter}, true, first},
      {{Key::LeftArrow, Key::Enter}, false, second},
      {{Key::Escape}, false, first},
      {{Key::RightArrow, Key::Escape}, false, second},
      {{Key::DownArrow, Key::Spacebar, Key::A + 24, Key::Enter}, true, first},
  };
  for (const ConfirmCase& c : cases) {
    ScriptedPlatform platform(120, 30);
    auto& console = platform.console;
    for (int key : c.keys) console.QueueKey(key);

    EXPECT_EQ(Program::ShowConfirmPopup(u"Export", u"File exists.", u"Overwrite", u"Cancel"), c.result);

    // The 72-wide box at column 24 has a 68-cell inner width, so the choice row is padded to 68;
    // it is row 15, four below the top border at row 11.
    EXPECT_EQ(console.Row(15), Spaces(24) + u"\u2502 " + c.choiceRow + Spaces(68 - static_cast<int>(c.choiceRow.size())) +
                                   u" \u2502");
    EXPECT_EQ(console.TextColor(15, c.choiceRow), ConsoleColor::White);
    // The message is drawn in Yellow on row 13.
    EXPECT_EQ(console.TextColor(13, u"File exists."), ConsoleColor::Yellow);
    EXPECT_NE(console.FindRow(u"Left/Right  Choose    Enter  Confirm    Esc  Cancel"), -1);
    // Every queued key was consumed, including the ignored ones before Enter.
    EXPECT_EQ(console.PendingEvents(), 0u);
  }
}

// A question longer than a row is broken between words, all of it in
// Yellow; Y answers yes, N and Esc no, and every other key is ignored.
TEST(Popups, YesNoQuestionWrapsAndIsAnsweredByItsKeys) {
  const std::u16string question =
      u"The vault file was changed by another program since it was opened. Overwrite it with this window's vault? "
      u"(Y/N)";
  // The last case shows that Enter, the right arrow and another letter are ignored until the yes
  // key comes.
  const struct {
    std::vector<int> keys;
    bool result;
  } cases[] = {
      {{Key::A + 24}, true},
      {{Key::A + 13}, false},
      {{Key::Escape}, false},
      {{Key::Enter, Key::RightArrow, Key::A + 23, Key::A + 24}, true},
  };
  for (const auto& c : cases) {
    ScriptedPlatform platform(120, 30);
    auto& console = platform.console;
    for (int key : c.keys) console.QueueKey(key);

    EXPECT_EQ(Program::ShowYesNoPopup(u"VAULT FILE CHANGED", question), c.result);

    // 82 wide at column 19; two question rows make a box of 7 rows at row 11.
    const auto rows = Rows(console, 11, 7);
    // The 18-character title is padded with 60 spaces to fill the 78-cell inner width.
    EXPECT_EQ(rows[1], Spaces(19) + u"\u2502 VAULT FILE CHANGED" + Spaces(60) + u" \u2502");
    // This line is 76 characters long; adding " it" would make 79, one over the inner width of 78,
    // so "it" starts the next row.
    const std::u16string first = u"The vault file was changed by another program since it was opened. Overwrite";
    EXPECT_EQ(rows[3], Spaces(19) + u"\u2502 " + first + Spaces(78 - static_cast<int>(first.size())) + u" \u2502");
    // The second line is 34 characters, padded with 44 spaces to 78.
    EXPECT_EQ(rows[4], Spaces(19) + u"\u2502 it with this window's vault? (Y/N)" + Spaces(44) + u" \u2502");
    EXPECT_EQ(console.TextColor(12, u"VAULT FILE CHANGED"), ConsoleColor::White);
    EXPECT_EQ(console.TextColor(14, u"The vault file"), ConsoleColor::Yellow);
    EXPECT_EQ(console.TextColor(15, u"(Y/N)"), ConsoleColor::Yellow);
    EXPECT_EQ(console.PendingEvents(), 0u);
  }
  // Empty text gives one empty line; runs of spaces are dropped, and a word longer than the width
  // stands alone on its own line, uncut.
  EXPECT_EQ(Program::WrapWords(u"", 10), std::vector<std::u16string>{u""});
  EXPECT_EQ(Program::WrapWords(u"a  longwordhere b", 5), (std::vector<std::u16string>{u"a", u"longwordhere", u"b"}));
}

// closingKey is the key the popup is expected to return, and index is the value expected in the
// out parameter.
struct SelectionCase {
  int options;
  int initial;
  std::vector<int> keys;
  int closingKey;
  int index;
};

TEST(Popups, SelectionNavigationTable) {
  // One option stays at 0; moving down from the last option goes back to the first and moving up
  // from the first goes to the last; the left or right arrow closes the popup and is returned with
  // the current index; Tab, space and a letter are ignored.
  const std::vector<SelectionCase> cases = {
      {1, 0, {Key::UpArrow, Key::DownArrow, Key::Enter}, Key::Enter, 0},
      {3, 2, {Key::DownArrow, Key::Enter}, Key::Enter, 0},
      {3, 0, {Key::UpArrow, Key::Escape}, Key::Escape, 2},
      {3, 1, {Key::RightArrow}, Key::RightArrow, 1},
      {3, 1, {Key::DownArrow, Key::LeftArrow}, Key::LeftArrow, 2},
      {3, 0, {Key::Tab, Key::Spacebar, Key::A, Key::DownArrow, Key::Enter}, Key::Enter, 1},
  };
  for (const SelectionCase& c : cases) {
    ScriptedPlatform platform(120, 30);
    auto& console = platform.console;
    std::vector<std::u16string> options;
    // Names the options "Option A", "Option B" and so on.
    for (int i = 0; i < c.options; ++i) options.push_back(u"Option " + std::u16string(1, static_cast<char16_t>(u'A' + i)));
    for (int key : c.keys) console.QueueKey(key);
    std::int32_t selected = -1;

    EXPECT_EQ(Program::ShowSelectionPopup(u"Export", u"Choose a format", options, c.initial, selected), c.closingKey);
    EXPECT_EQ(selected, c.index);

    const Box box = FindBox(console);
    for (int i = 0; i < c.options; ++i) {
      const std::u16string expected = (i == c.index ? u"> " : u"  ") + options[static_cast<std::size_t>(i)];
      // Options start four rows below the top border, each with a two-cell marker at box.left + 2.
      const std::u16string row = console.FullRow(box.top + 4 + i);
      EXPECT_EQ(row.substr(static_cast<std::size_t>(box.left + 2), expected.size()), expected) << i;
      EXPECT_EQ(console.TextColor(box.top + 4 + i, options[static_cast<std::size_t>(i)]),
                i == c.index ? ConsoleColor::White : ConsoleColor::Gray);
    }
    // With two options the hint lies on top + 7, one row above the bottom border of a 9-row box,
    // which agrees with RowsOf.
    EXPECT_EQ(console.Row(box.top + c.options + 5).find(u"Up/Down  Navigate    Enter  Select    Esc  Cancel"),
              static_cast<std::size_t>(box.left + 2));
    EXPECT_EQ(console.TextColor(box.top + 2, u"Choose a format"), ConsoleColor::DarkGray);
  }
}

// Each bad call throws before anything is drawn: an empty list throws ArgumentError, and an
// initial index of 2 or -1 for two options throws ArgumentOutOfRangeError.
TEST(Popups, SelectionRefusesBadArgumentsBeforeDrawing) {
  ScriptedPlatform platform(120, 30);
  std::int32_t selected = 7;
  const std::vector<std::u16string> none;
  const std::vector<std::u16string> two = {u"a", u"b"};
  EXPECT_THROW(Program::ShowSelectionPopup(u"t", u"s", none, 0, selected), Vorlane::ArgumentError);
  EXPECT_THROW(Program::ShowSelectionPopup(u"t", u"s", two, 2, selected), Vorlane::ArgumentOutOfRangeError);
  EXPECT_THROW(Program::ShowSelectionPopup(u"t", u"s", two, -1, selected), Vorlane::ArgumentOutOfRangeError);
  // The out parameter is left as it was when the call throws.
  EXPECT_EQ(selected, 7);
  EXPECT_EQ(platform.console.FindRow(u"\u250C"), -1);
}

struct TextCase {
  std::optional<std::u16string> defaultText;
  std::u16string keys;
  std::optional<std::u16string> result;
};

TEST(Popups, TextInputTable) {
  // With a default, Enter on empty or blank input returns the default and any other input is
  // returned as typed, spaces included; without one, blank input is returned as typed; Escape
  // always returns nullopt; Backspace removes the last character.
  const std::vector<TextCase> cases = {
      {u"backup.json", u"\r", u"backup.json"},
      {u"backup.json", u"   \r", u"backup.json"},
      {u"backup.json", u"a\r", u"a"},
      {u"backup.json", u" a \r", u" a "},
      {u"backup.json", u"abc\x1B", std::nullopt},
      {std::nullopt, u"\r", u""},
      {std::nullopt, u"  \r", u"  "},
      {std::nullopt, u"ab\bc\r", u"ac"},
      {u"", u"  \r", u""},
  };
  for (const TextCase& c : cases) {
    ScriptedPlatform platform(120, 30);
    auto& console = platform.console;
    console.QueueKeys(c.keys);
    // The view points into c.defaultText, which outlives the call.
    std::optional<std::u16string_view> defaultText;
    if (c.defaultText) defaultText = *c.defaultText;

    const auto result = Program::ShowTextInputPopup(u"Export", u"Plain JSON", u"File name", defaultText, std::nullopt);

    EXPECT_EQ(result, c.result) << Vorlane::Utf16ToUtf8(c.keys);
    EXPECT_TRUE(IsDefaultColour(console));
  }
}

// The field starts at column 19, two cells right of the box's left edge at 17.
TEST(Popups, TextInputEchoesInWhiteFromTheFieldStart) {
  ScriptedPlatform platform(120, 30);
  auto& console = platform.console;
  console.QueueKeys(u"out.json\r");

  Program::ShowTextInputPopup(u"Export", u"Plain JSON", u"File name", std::nullopt, std::nullopt);

  // Box at column 17, row 10; label on row 4, field on row 5.
  EXPECT_EQ(console.FullRow(14).substr(19, 9), u"File name");
  EXPECT_EQ(console.TextColor(14, u"File name"), ConsoleColor::Gray);
  // The typed text is echoed from the field start, right after the border and its space.
  EXPECT_EQ(console.FullRow(15).substr(17, 13), u"\u2502 out.json   ");
  EXPECT_EQ(console.TextColor(15, u"out.json"), ConsoleColor::White);
  EXPECT_NE(console.FindRow(u"Enter  Confirm    Esc  Cancel"), -1);
}

TEST(Popups, TextInputHintOnlyWhenItHoldsMoreThanWhiteSpace) {
  {
    ScriptedPlatform platform(120, 30);
    auto& console = platform.console;
    console.QueueKeys(u"\x1B");
    // A hint of only spaces and a tab counts as none: the box keeps the 9-row form, from row 10
    // down to 18.
    Program::ShowTextInputPopup(u"T", u"S", u"L", std::nullopt, u" \t ");
    EXPECT_EQ(FindBox(console).top, 10);
    EXPECT_EQ(console.FullRow(18).substr(17, 1), u"\u2514");
  }
  {
    ScriptedPlatform platform(120, 30);
    auto& console = platform.console;
    console.QueueKeys(u"x\r");
    EXPECT_EQ(Program::ShowTextInputPopup(u"T", u"S", u"L", std::nullopt, u"File exists."), u"x");
    // A real hint makes the box 11 rows, from row 9 down to 19, with the hint on 12, the label on
    // 15 and the field on 16.
    EXPECT_EQ(FindBox(console).top, 9);
    EXPECT_EQ(console.TextColor(12, u"File exists."), ConsoleColor::Yellow);
    EXPECT_EQ(console.TextColor(15, u"L"), ConsoleColor::Gray);
    EXPECT_EQ(console.FullRow(16).substr(19, 1), u"x");
    EXPECT_EQ(console.FullRow(19).substr(17, 1), u"\u2514");
  }
}

// Copies the typed characters into a plain string so they can be compared.
std::u16string Typed(const Vorlane::SecureChars& chars) { return std::u16string(chars.begin(), chars.end()); }

TEST(Popups, PasswordFieldIsCappedAtItsWidth) {
  // 60 columns: box 58 wide at column 1, field of 54 cells from column 3, row 10 + 5.
  ScriptedPlatform platform(60, 30);
  auto& console = platform.console;
  const int fieldRow = 15;
  console.QueueKeys(Repeat(u'p', 56));
  // A key with no key code whose character is 0x01, then the right arrow; the 53 characters left
  // in the result show that neither was added.
  console.QueueKey(Key::None, u'\x01');
  console.QueueKey(Key::RightArrow);
  console.QueueKeys(u"\b\b");
  // 56 typed fill the 54-cell field; two Backspaces leave it full, the third shrinks it.
  console.QueueKeys(u"\b\r");

  const auto password = Program::ShowPasswordInputPopup(u"Export", u"Encrypted", u"Password");

  ASSERT_TRUE(password.has_value());
  // All 56 characters were taken, and three Backspaces leave 53.
  EXPECT_EQ(Typed(*password), Repeat(u'p', 53));
  EXPECT_EQ(console.FullRow(fieldRow).substr(1, 58), u"\u2502 " + Repeat(u'*', 53) + Spaces(1) + u" \u2502");
  EXPECT_EQ(console.TextColor(fieldRow, Repeat(u'*', 53)), ConsoleColor::White);
  // No typed character is ever echoed as itself.
  EXPECT_EQ(console.FindRow(u"pp"), -1);
  // The cursor waits just after the last asterisk, at the field start 3 plus 53.
  EXPECT_EQ(console.Cursor().Left, 3 + 53);
  EXPECT_EQ(console.Cursor().Top, fieldRow);
  EXPECT_TRUE(IsDefaultColour(console));
}

// 50 columns: the 58-wide box starts at column 0 and runs past the window,
// so the field's 54 cells from column 2 do not fit. The asterisks stop
// short of the window's last column (49), the cursor waits there, and every
// character typed is still taken; the box row below keeps its text.
TEST(Popups, PasswordFieldInATooNarrowWindowStopsAtTheWindowsEdge) {
  // typed and backspaces are what is queued, and asterisks is the number of asterisks expected at
  // the end.
  struct Case {
    int typed;
    int backspaces;
    int asterisks;
  };
  // At most 47 asterisks fit in columns 2 to 48: 48 typed show 47, 60 less 13 leaves 47 and shows
  // 47, 60 less 14 leaves 46 and shows 46.
  for (const Case c : {Case{48, 0, 47}, Case{60, 13, 47}, Case{60, 14, 46}, Case{5, 1, 4}}) {
    SCOPED_TRACE(testing::Message() << c.typed << "-" << c.backspaces);
    ScriptedPlatform platform(50, 30);
    auto& console = platform.console;
    console.QueueKeys(Repeat(u'p', c.typed) + Repeat(u'\b', c.backspaces) + u"\r");

    const auto password = Program::ShowPasswordInputPopup(u"EXPORT - AEGIS PASSWORD", u"Sub", u"Export password:");

    ASSERT_TRUE(password.has_value());
    EXPECT_EQ(Typed(*password), Repeat(u'p', c.typed - c.backspaces));
    // The 50-cell row is a side border, a space, the asterisks and blanks up to the window's
    // width.
    EXPECT_EQ(console.FullRow(15), u"\u2502 " + Repeat(u'*', c.asterisks) + Spaces(48 - c.asterisks));
    EXPECT_EQ(console.Cursor().Left, 2 + c.asterisks);
    EXPECT_EQ(console.Cursor().Top, 15);
    EXPECT_TRUE(console.Row(16).starts_with(u"\u2502 Enter  Confirm")) << Vorlane::Utf16ToUtf8(console.Row(16));
  }
}

// At 120 columns the 78-wide box at column 21 gives a 74-cell field from column 23; any password
// of 74 or more shows 74 asterisks, so 80 less one still shows 74 while 75 less two shows 73.
TEST(Popups, PasswordFieldShowsWidthAsterisksWhileLonger) {
  struct Case {
    int typed;
    int backspaces;
    int asterisks;
  };
  for (const Case c : {Case{80, 0, 74}, Case{80, 1, 74}, Case{75, 1, 74}, Case{75, 2, 73}, Case{3, 1, 2}}) {
    ScriptedPlatform platform(120, 30);
    auto& console = platform.console;
    console.QueueKeys(Repeat(u'q', c.typed) + Repeat(u'\b', c.backspaces));
    // Ending with Esc leaves the field as it was drawn last.
    console.QueueKey(Key::Escape);

    EXPECT_FALSE(Program::ShowPasswordInputPopup(u"T", u"S", u"L").has_value());

    const std::u16string field = console.FullRow(15).substr(23, 74);
    EXPECT_EQ(field, Repeat(u'*', c.asterisks) + Spaces(74 - c.asterisks)) << c.typed << "-" << c.backspaces;
    EXPECT_EQ(console.Cursor().Left, 23 + c.asterisks) << c.typed << "-" << c.backspaces;
  }
}

// A Backspace on an empty field leaves it empty, and Enter then returns a present but empty value
// rather than none.
TEST(Popups, PasswordEmptyEnterIsAnEmptyArray) {
  ScriptedPlatform platform(120, 30);
  platform.console.QueueKeys(u"\b\r");
  const auto password = Program::ShowPasswordInputPopup(u"T", u"S", u"L");
  ASSERT_TRUE(password.has_value());
  EXPECT_TRUE(password->empty());
}

TEST(Popups, DrawingFailuresReachTheCaller) {
  ScriptedPlatform platform(120, 30);
  // Every cursor move fails, so the popup cannot draw and the ConsoleError reaches the test.
  platform.console.FailAlways(ConsoleOp::SetCursorPosition);
  EXPECT_THROW(Program::ShowMessagePopup(u"T", u"M", ConsoleColor::Red), Vorlane::ConsoleError);
}

}  // namespace
