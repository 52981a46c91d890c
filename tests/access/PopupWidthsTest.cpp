// Every popup and both keyfile dialogs in windows narrower than their boxes
// and just wide enough, tall and short: opened over a screen, worked (a
// selection moved, a line typed past the window's edge and corrected) and
// closed, the screen must equal the popup opened and closed at once in the
// state the keys reached, no row of the box may run past the window's edge
// onto the rows around it, and a box cut at the edge owns the column the
// cut leaves. In a window exactly as wide and tall as its box, the whole
// box shows, top border included.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "access/KeyfileDialogs.h"
#include "console/Popups.h"
#include "console/SafeConsole.h"
#include "kit/ScriptedConsole.h"
#include "platform/KeyDecoder.h"
#include "platform/Utf16.h"
#include "vault/VaultTestSupport.h"

namespace {

using Vorlane::ConsoleColor;
using Vorlane::KeyInfo;
using Vorlane::ScriptedConsole;
namespace Key = Vorlane::ConsoleKey;

constexpr int kHeight = 30;
constexpr char16_t kBackground = u'.';

std::vector<KeyInfo> Keys(std::u16string_view text) {
  std::vector<KeyInfo> keys;
  for (const char16_t c : text) keys.push_back(Vorlane::KeyForCharacter(c));
  return keys;
}

std::vector<KeyInfo> Presses(std::initializer_list<int> keys) {
  std::vector<KeyInfo> presses;
  for (const int key : keys) presses.push_back(KeyInfo{key, 0, 0});
  return presses;
}

struct PopupCase {
  const char* name;
  std::function<void()> open;
  std::vector<KeyInfo> worked;  // moves, types and corrects, then closes
  std::vector<KeyInfo> direct;  // the same state at once, then closes
  // The selection popup opens where the moves end, for the direct run.
  std::function<void()> openDirect = nullptr;
};

const std::u16string kLongPath = u"/a/path/typed/far/past/the/edge/of/any/window/under/test/here/" +
                                 std::u16string(20, u'x');

std::vector<PopupCase> Cases() {
  static const std::array<std::u16string, 3> options{u"JSON (Plaintext)", u"JSON (Encrypted)",
                                                     u"An option longer than any narrow window is wide"};
  const auto selection = [](std::int32_t initial) {
    return [initial] {
      std::int32_t selected = -1;
      (void)Program::ShowSelectionPopup(u"EXPORT - AEGIS", u"Choose the backup's format", options, initial, selected);
    };
  };
  const auto text = [](bool hint) {
    return [hint] {
      (void)Program::ShowTextInputPopup(u"EXPORT - AEGIS", u"Plaintext JSON file", u"File path:", u"backup.json",
                                        hint ? std::optional<std::u16string_view>(u"The file exists.") : std::nullopt);
    };
  };
  const std::u16string corrected = kLongPath + u"abc\b\b\bd";
  return {
      {"message", [] { Program::ShowMessagePopup(u"IMPORT - AEGIS", u"File not found: /nowhere.json", ConsoleColor::Red); },
       Keys(u"q"), Keys(u"q")},
      {"confirmation",
       [] { (void)Program::ShowConfirmPopup(u"EXPORT - AEGIS", u"The file exists.", u"Overwrite", u"Cancel"); },
       Presses({Key::RightArrow, Key::LeftArrow, Key::RightArrow, Key::Enter}), Presses({Key::RightArrow, Key::Enter})},
      {"yes or no", [] { (void)Program::ShowYesNoPopup(u"KEYFILE", u"Turn keyfile protection off for this vault now?"); },
       Keys(u"qn"), Keys(u"n")},
      {"selection", selection(0), Presses({Key::DownArrow, Key::DownArrow, Key::UpArrow, Key::Enter}),
       Presses({Key::Enter}), selection(1)},
      {"text", text(false), Keys(corrected + u"\r"), Keys(kLongPath + u"d\r")},
      {"text with a hint", text(true), Keys(u"ab\u00e9x\b\bc\x1b"), Keys(u"abc\x1b")},
      {"password", [] { (void)Program::ShowPasswordInputPopup(u"EXPORT - AEGIS", u"Encrypted", u"Password:"); },
       Keys(corrected + u"\r"), Keys(kLongPath + u"d\r")},
      {"enable keyfile", [] { (void)Program::PromptForKeyfileHashPopup(); }, Keys(corrected + u"\x1b"),
       Keys(kLongPath + u"d\x1b")},
      {"create keyfile", [] { (void)Program::CreateStrongKeyfilePopup(0, 6, 62, 58); }, Keys(corrected + u"\x1b"),
       Keys(kLongPath + u"d\x1b")},
  };
}

struct Screen {
  std::vector<std::u16string> rows;
  std::vector<std::vector<ConsoleColor>> colours;
  Vorlane::CursorPosition cursor;
};

// The popup over a buffer full of background, run on `keys` to its end.
Screen WorkPopup(int width, const std::function<void()>& open, const std::vector<KeyInfo>& keys, int height = kHeight) {
  VaultTest::ResetAppState();
  Vorlane::ScriptedPlatform platform(width, height);
  ScriptedConsole& console = platform.console;
  for (int row = 0; row < kHeight + 2; ++row) console.WriteRowCharacters(row, std::u16string(width, kBackground));
  for (const KeyInfo& key : keys) console.QueueKey(key);
  open();
  EXPECT_EQ(console.PendingEvents(), 0u);
  Screen screen{{}, {}, console.Cursor()};
  for (int row = 0; row < kHeight + 2; ++row) {
    screen.rows.push_back(console.FullRow(row));
    screen.colours.push_back(console.RowColors(row));
  }
  return screen;
}

TEST(PopupWidths, WorkedAndClosedEachPopupEqualsAFreshDrawAndStaysInTheWindow) {
  for (const PopupCase& popup : Cases()) {
    for (const int width : {20, 40, 44, 45, 60}) {
      for (const int height : {kHeight, 12, 7}) {
        SCOPED_TRACE(testing::Message() << popup.name << " at " << width << "x" << height);
        const Screen worked = WorkPopup(width, popup.open, popup.worked, height);
        const Screen fresh = WorkPopup(width, popup.openDirect ? popup.openDirect : popup.open, popup.direct, height);
        for (std::size_t row = 0; row < fresh.rows.size(); ++row) {
          EXPECT_EQ(Vorlane::Utf16ToUtf8(worked.rows[row]), Vorlane::Utf16ToUtf8(fresh.rows[row])) << "row " << row;
        }
        EXPECT_TRUE(worked.colours == fresh.colours) << "colours differ";

        // The box is one run of rows from its top border to its bottom one;
        // every row around it still shows the screen beneath, and no row of
        // it writes the window's last column unless the whole box fits, when
        // the cut leaves that column blank.
        std::size_t top = 0;
        while (top < worked.rows.size() && worked.rows[top].find(u'\u250C') == std::u16string::npos) ++top;
        std::size_t bottom = top;
        while (bottom < worked.rows.size() && worked.rows[bottom].find(u'\u2514') == std::u16string::npos) ++bottom;
        ASSERT_LT(bottom, worked.rows.size()) << "no box";
        const std::u16string beneath(static_cast<std::size_t>(width), kBackground);
        for (std::size_t row = 0; row < static_cast<std::size_t>(kHeight + 2); ++row) {
          if (row < top || row > bottom) {
            EXPECT_EQ(Vorlane::Utf16ToUtf8(worked.rows[row]), Vorlane::Utf16ToUtf8(beneath)) << "row " << row;
          }
        }
        const bool boxFits = worked.rows[top].find(u'\u2510') != std::u16string::npos;
        for (std::size_t row = top; row <= bottom && !boxFits; ++row) {
          EXPECT_EQ(worked.rows[row].back(), u' ') << "row " << row;
        }
        EXPECT_LT(worked.cursor.Left, width);
        EXPECT_GE(worked.cursor.Top, static_cast<int>(top));
        EXPECT_LE(worked.cursor.Top, static_cast<int>(bottom) + 1);
      }
    }
  }
}

// Each box in a window of exactly its width and height (CREATE KEYFILE lies
// six rows down, where it was placed): no row's last character pushes the
// rest down, so the window still starts at the top border.
TEST(PopupWidths, InAWindowExactlyTheBoxsSizeTheWholeBoxShows) {
  struct Exact {
    int width, height, top;
  };
  const Exact sizes[] = {{58, 7, 0},  {52, 8, 0}, {58, 6, 0},  {54, 10, 0}, {58, 9, 0},
                         {58, 11, 0}, {58, 8, 0}, {62, 13, 0}, {62, 16, 6}};
  const std::vector<PopupCase> cases = Cases();
  ASSERT_EQ(cases.size(), std::size(sizes));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Exact size = sizes[i];
    SCOPED_TRACE(testing::Message() << cases[i].name << " at " << size.width << "x" << size.height);
    VaultTest::ResetAppState();
    Vorlane::ScriptedPlatform platform(size.width, size.height);
    ScriptedConsole& console = platform.console;
    for (int row = 0; row < size.height; ++row)
      console.WriteRowCharacters(row, std::u16string(static_cast<std::size_t>(size.width), kBackground));
    for (const KeyInfo& key : cases[i].direct) console.QueueKey(key);
    (cases[i].openDirect ? cases[i].openDirect : cases[i].open)();
    EXPECT_EQ(console.CurrentWindowTop(), 0);
    const std::u16string top = console.FullRow(size.top);
    EXPECT_EQ(top.front(), u'\u250C');
    EXPECT_EQ(top.back(), u'\u2510');
    const std::u16string bottom = console.FullRow(size.height - 1);
    EXPECT_EQ(bottom.front(), u'\u2514');
    EXPECT_EQ(bottom.back(), u'\u2518');
    for (int row = size.top + 1; row < size.height - 1; ++row) {
      EXPECT_EQ(console.FullRow(row).back(), u'\u2502') << "row " << row;
    }
    EXPECT_EQ(console.Row(size.height), u"");
  }
}

// CREATE KEYFILE opened with K from ENABLE KEYFILE in windows too short for
// ENABLE KEYFILE, which scroll as it is drawn: it lies where ENABLE KEYFILE
// really stands, so the row a name is typed into has its frame on both
// sides, also after a change of size.
TEST(PopupWidths, CreateKeyfileLiesOverEnableKeyfileInShortWindows) {
  for (int height = 7; height <= 14; ++height) {
    for (const bool resized : {false, true}) {
      SCOPED_TRACE(testing::Message() << "80x" << height << (resized ? ", then 80x" : "")
                                      << (resized ? height + 1 : 0));
      VaultTest::ResetAppState();
      Vorlane::ScriptedPlatform platform(80, height);
      ScriptedConsole& console = platform.console;
      for (int row = 0; row < kHeight; ++row) console.WriteRowCharacters(row, std::u16string(80, kBackground));
      console.QueueKeys(u"Kqzk");
      if (resized) console.QueueResize(80, height + 1);
      console.QueueKeys(u"w");
      EXPECT_THROW((void)Program::PromptForKeyfileHashPopup(), Vorlane::ScriptExhaustedError);
      const int row = console.Cursor().Top;
      const std::u16string field = console.FullRow(row);
      // The box is 76 wide at column 2.
      EXPECT_EQ(Vorlane::Utf16ToUtf8(field.substr(2, 10)), Vorlane::Utf16ToUtf8(u"\u2502 qzkw    "));
      EXPECT_EQ(field[77], u'\u2502');
      EXPECT_NE(console.Row(row - 1).find(u"Save keyfile as:"), std::u16string::npos);
      EXPECT_TRUE(Program::IsConsoleRowVisible(row));
    }
  }
}

// While a line is typed the cursor waits in the field, right after what
// the field shows: the typed text, or as much of it as reaches one short
// of the window's last column.
TEST(PopupWidths, TheCursorWaitsInTheFieldAfterTheTypedText) {
  struct FieldCase {
    const char* name;
    std::function<void()> open;
    std::u16string label;  // the row above the field
  };
  const FieldCase fields[] = {
      {"text", [] { (void)Program::ShowTextInputPopup(u"EXPORT", u"Plain", u"File path:", std::nullopt, std::nullopt); },
       u"File path:"},
      {"enable keyfile", [] { (void)Program::PromptForKeyfileHashPopup(); }, u"Keyfile path:"},
      {"create keyfile", [] { (void)Program::CreateStrongKeyfilePopup(0, 6, 62, 58); }, u"Save keyfile as:"},
  };
  for (const FieldCase& field : fields) {
    for (const int width : {20, 40, 45, 60}) {
      for (const std::u16string& typed : {std::u16string(u"abcde"), kLongPath}) {
        SCOPED_TRACE(testing::Message() << field.name << " at " << width << " columns, " << typed.size() << " typed");
        VaultTest::ResetAppState();
        Vorlane::ScriptedPlatform platform(width, kHeight);
        ScriptedConsole& console = platform.console;
        console.QueueKeys(typed);
        EXPECT_THROW(field.open(), Vorlane::ScriptExhaustedError);
        const int labelRow = console.FindRow(field.label.substr(0, static_cast<std::size_t>(width - 3)));
        ASSERT_GE(labelRow, 0);
        const int fieldLeft = static_cast<int>(console.Row(labelRow).find(field.label[0]));
        EXPECT_EQ(console.Cursor().Top, labelRow + 1);
        EXPECT_EQ(console.Cursor().Left, std::min(fieldLeft + static_cast<int>(typed.size()), width - 1));
        const std::u16string shown = typed.substr(0, static_cast<std::size_t>(width - 1 - fieldLeft));
        EXPECT_EQ(console.FullRow(labelRow + 1).substr(static_cast<std::size_t>(fieldLeft), shown.size()), shown);
      }
    }
  }
}

}  // namespace
