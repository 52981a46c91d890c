#include <gtest/gtest.h>

#include <algorithm>

#include "KitTestSupport.h"
#include "console/StatusScreens.h"
#include "console/WholeScreen.h"
#include "kit/ScriptedConsole.h"
#include "platform/Utf16.h"

namespace {

using Vorlane::ConsoleColor;
using Vorlane::ScriptedPlatform;
using namespace KitTest;

TEST(StatusScreens, StatusClearsDrawsHeaderAndMessageThenPauses) {
  ScriptedPlatform platform(80, 25);
  auto& console = platform.console;
  console.WriteLine(u"old screen");
  console.QueueKeys(u"x");

  Program::ShowStatus(u"Entry added and saved.", ConsoleColor::Green, 500);

  EXPECT_EQ(console.FindRow(u"old screen"), -1);
  EXPECT_EQ(Rows(console, 0, 7), (std::vector<std::u16string>{u"", Spaces(36) + u"VORLANE", Spaces(36) + u"VORLANE",
                                                              u"", u"", u"  Entry added and saved.", u""}));
  EXPECT_EQ(console.TextColor(1, u"VORLANE"), ConsoleColor::White);
  EXPECT_EQ(console.TextColor(2, u"VORLANE"), ConsoleColor::Gray);
  EXPECT_EQ(console.TextColor(5, u"Entry added and saved."), ConsoleColor::Green);
  EXPECT_EQ(console.Cursor().Top, 6);
  EXPECT_TRUE(IsDefaultColour(console));
  EXPECT_EQ(platform.clock.Sleeps(), std::vector<int>{500});
  // Keys pressed during the pause reach the next key read.
  EXPECT_EQ(console.PendingEvents(), 1u);
}

TEST(StatusScreens, StatusWithoutPauseReturnsAtOnce) {
  for (int pause : {0, -1, -3000}) {
    ScriptedPlatform platform(80, 25);
    Program::ShowStatus(u"Done.", ConsoleColor::Yellow, pause);
    EXPECT_TRUE(platform.clock.Sleeps().empty()) << pause;
    EXPECT_EQ(platform.console.TextColor(5, u"  Done."), ConsoleColor::Yellow);
  }
}

TEST(StatusScreens, ErrorAndWaitWriteBelowTheScreenAndTakeOneKey) {
  ScriptedPlatform platform(80, 25);
  auto& console = platform.console;
  console.WriteLine(u"  Some screen");
  console.QueueKeys(u"qz");

  Program::ShowErrorAndWait(u"Display name is required.");

  EXPECT_EQ(Rows(console, 0, 6), (std::vector<std::u16string>{u"  Some screen", u"", u"  Error: Display name is required.",
                                                              u"", u"  Press any key to return...", u""}));
  EXPECT_EQ(console.TextColor(2, u"  Error: Display name is required."), ConsoleColor::Red);
  EXPECT_EQ(console.TextColor(4, u"  Press any key to return..."), ConsoleColor::DarkGray);
  EXPECT_EQ(console.Cursor().Top, 5);
  EXPECT_EQ(console.PendingEvents(), 1u);  // exactly one key taken
  EXPECT_TRUE(IsDefaultColour(console));
}

// Away from a form, over a screen full of something and at any size: the
// error and the hint are drawn whole on rows of their own, to the window's
// edge and inside the window, a long message broken between words inside
// those rows; at a new size, over the screen drawn anew, drawn whole again.
TEST(StatusScreens, AwayFromAFormTheErrorIsANoticeOfWholeRowsInsideTheWindow) {
  // The longest message of its kind: 135 characters with its prefix.
  const std::u16string message =
      u"Could not import Aegis backup: Aegis backup asks for more key-derivation work than 16 password slots of "
      u"Aegis's own strength.";
  const std::u16string error = u"Error: " + message;
  struct Size {
    int width, height;
  };
  const Size sizes[] = {{100, 30}, {100, 6}, {44, 30}, {40, 12}, {20, 30}, {20, 8}};
  for (const Size first : sizes) {
    for (const Size second : {Size{100, 30}, Size{30, 9}}) {
      SCOPED_TRACE(testing::Message() << first.width << "x" << first.height << " then " << second.width << "x"
                                      << second.height);
      ScriptedPlatform platform(first.width, first.height);
      auto& console = platform.console;
      // A screen of hashes, with the cursor left low in it as a closed popup's field leaves it.
      Program::WholeScreen screen([&console] {
        console.Clear();
        const int height = console.Model().WindowHeight();
        for (int row = 0; row < height; ++row) console.WriteRowCharacters(row, Repeat(u'#', console.Model().Width()));
        console.SetCursorPosition(5, std::max(0, height - 2));
      });
      screen.Draw();
      console.QueueResize(second.width, second.height);
      console.QueueKeys(u"qz");

      Program::ShowErrorAndWait(message);

      EXPECT_EQ(console.PendingEvents(), 1u);  // one key taken
      EXPECT_TRUE(IsDefaultColour(console));
      const int height = console.Model().WindowHeight();
      const int width = console.Model().Width();
      EXPECT_EQ(console.CurrentWindowTop(), 0);
      const int hint = console.FindRow(u"  Press any key to return...");
      ASSERT_GE(hint, 0);
      ASSERT_LT(hint, height);
      EXPECT_EQ(console.TextColor(hint, u"Press any key to return..."), ConsoleColor::DarkGray);
      // The error's rows: from the first that holds it down to the blank row before the hint.
      const int first_row = console.FindRow(u"  Error: ");
      ASSERT_GE(first_row, 0);
      std::u16string shown;
      for (int row = first_row; row < hint; ++row) {
        const std::u16string full = console.FullRow(row);
        EXPECT_EQ(full.find(u'#'), std::u16string::npos) << "row " << row << " shows the screen beneath";
        EXPECT_EQ(full.back(), u' ') << "row " << row;
        const std::u16string text = console.Row(row);
        if (text.empty()) continue;
        EXPECT_EQ(text.substr(0, 2), u"  ");
        EXPECT_EQ(console.ColorAt(2, row), ConsoleColor::Red);
        shown += (shown.empty() ? u"" : u" ") + text.substr(2);
      }
      EXPECT_EQ(Vorlane::Utf16ToUtf8(shown), Vorlane::Utf16ToUtf8(error));
      // The screen beneath was drawn anew at the new size, around the notice.
      for (int row = 0; row < height; ++row) {
        if (row < first_row - 1 || row > hint) {
          EXPECT_EQ(console.FullRow(row), Repeat(u'#', width)) << "row " << row;
        }
      }
    }
  }
}

// A window too short for the whole notice keeps the hint and as much of the
// error as fits, marked as cut.
TEST(StatusScreens, AWindowTooShortForTheNoticeKeepsTheHint) {
  ScriptedPlatform platform(30, 3);
  auto& console = platform.console;
  console.QueueKeys(u"q");
  Program::ShowErrorAndWait(u"one two three four five six seven eight nine ten eleven twelve");
  EXPECT_EQ(RightTrimmed(Rows(console, 0, 3)),
            (std::vector<std::u16string>{u"  Error: one two three four", u"  five six seven eight nine\u2026",
                                         u"  Press any key to return..."}));
}

// A word too long for a row (a path of emoji, say) is broken where the row
// ends, but never between the halves of a pair.
TEST(StatusScreens, AWordBrokenAtTheRowsEndKeepsEachPairWhole) {
  for (const int width : {20, 21, 22, 23}) {
    SCOPED_TRACE(width);
    ScriptedPlatform platform(width, 12);
    auto& console = platform.console;
    console.QueueKeys(u"q");
    std::u16string word = u"x";
    for (int i = 0; i < 20; ++i) word += u"\U0001F600";
    Program::ShowErrorAndWait(word);
    std::u16string shown;
    for (int row = 0; row < 12; ++row) shown += console.FullRow(row);
    // A pair cut at a row's end would be found no more.
    std::size_t faces = 0;
    for (std::size_t at = shown.find(u"\U0001F600"); at != std::u16string::npos; at = shown.find(u"\U0001F600", at + 2))
      ++faces;
    EXPECT_EQ(faces, 20u);
  }
}

}  // namespace
