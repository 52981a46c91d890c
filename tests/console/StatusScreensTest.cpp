#include <gtest/gtest.h>

#include "KitTestSupport.h"
#include "console/StatusScreens.h"
#include "kit/ScriptedConsole.h"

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

}  // namespace
