/*
 * Exercises ScriptedConsole, a console for tests that plays back queued keys and resizes, keeps a
 * screen the test can read back, and fails chosen calls on request. Timed keys and resizes follow
 * a virtual clock: sleeps and blocking reads move that clock forward to the right time instead of
 * waiting. ScriptedPlatform is used where the test reaches the console and clock through
 * CurrentConsole and CurrentClock and expects them to be the same objects. Reading past the end of
 * the script, or polling an empty script too often, throws ScriptExhaustedError so that a stuck
 * test ends.
 */
#include "kit/ScriptedConsole.h"

#include <gtest/gtest.h>

#include "platform/Current.h"

namespace {
using namespace Vorlane;
using namespace std::chrono_literals;

// QueueKeys turns each character into a key as the table below expects: letters by case, 0x03 as
// Control with the third letter, and '!' as None keeping its character.
TEST(ScriptedConsoleTest, KeysArriveInOrderAndAnExhaustedScriptThrows) {
  ScriptedConsole console(80, 25);
  console.QueueKeys(u"aZ7 \r\b\x1b\x03!");
  console.QueueKey(ConsoleKey::UpArrow);
  struct Expected {
    int key;
    char16_t keyChar;
    unsigned modifiers;
  };
  const Expected expected[] = {
      {ConsoleKey::A, u'a', 0},
      {ConsoleKey::A + 25, u'Z', ConsoleModifiers::Shift},
      {ConsoleKey::D0 + 7, u'7', 0},
      {ConsoleKey::Spacebar, u' ', 0},
      {ConsoleKey::Enter, u'\r', 0},
      {ConsoleKey::Backspace, u'\b', 0},
      {ConsoleKey::Escape, 0x1b, 0},
      {ConsoleKey::A + 2, 0x03, ConsoleModifiers::Control},
      {ConsoleKey::None, u'!', 0},
      {ConsoleKey::UpArrow, 0, 0},
  };
  for (const Expected& e : expected) {
    ASSERT_TRUE(console.KeyAvailable());
    KeyInfo key = console.ReadKey();
    EXPECT_EQ(key.Key, e.key);
    EXPECT_EQ(key.KeyChar, e.keyChar);
    EXPECT_EQ(key.Modifiers, e.modifiers);
  }
  // Once the script is used up, KeyAvailable returns false and a blocking ReadKey throws rather
  // than hanging.
  EXPECT_FALSE(console.KeyAvailable());
  EXPECT_THROW(console.ReadKey(), ScriptExhaustedError);
}

TEST(ScriptedConsoleTest, PollingAnEmptyScriptForeverEndsTheTest) {
  ScriptedConsole console(80, 25);
  // With a limit of 5, five empty polls return false and the sixth throws.
  console.SetIdlePollLimit(5);
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(console.KeyAvailable());
  EXPECT_THROW(console.KeyAvailable(), ScriptExhaustedError);
}

TEST(ScriptedConsoleTest, TimedKeysWaitForTheSharedClock) {
  ScriptedPlatform platform(80, 25);
  auto& console = platform.console;
  auto start = platform.clock.UtcNow();
  // One key is timed relative to now and the other at an absolute time; they fall 1500 ms and 5 s
  // after start.
  console.QueueKeyAfter(1500ms, ConsoleKey::Escape, 0x1b);
  console.QueueKeyAt(start + 5s, ConsoleKey::Enter, u'\r');

  EXPECT_FALSE(CurrentConsole().KeyAvailable());
  CurrentClock().Sleep(1000);
  // After 1000 ms the Escape is still 500 ms away.
  EXPECT_FALSE(console.KeyAvailable());
  CurrentClock().Sleep(500);
  EXPECT_TRUE(console.KeyAvailable());
  EXPECT_EQ(console.ReadKey().Key, ConsoleKey::Escape);
  // Testing for and reading the due key did not move the clock, which stays at exactly 1500 ms.
  EXPECT_EQ(platform.clock.UtcNow(), start + 1500ms);
  // A blocking read waits (virtually) until the key's time.
  EXPECT_EQ(console.ReadKey().Key, ConsoleKey::Enter);
  // The blocking read moved the clock the remaining 3500 ms, to exactly 5 s after start.
  EXPECT_EQ(platform.clock.UtcNow(), start + 5s);
}

TEST(ScriptedConsoleTest, ScriptedResizesTakeEffectWhenTheScreenNextAsksForAKey) {
  ScriptedConsole console(80, 25);
  console.QueueKey(ConsoleKey::A, u'a');
  console.QueueResize(40, 10);
  console.QueueKey(ConsoleKey::A + 1, u'b');
  // This resize is timed 2 s ahead and the 'c' key 3 s ahead of the same clock.
  console.QueueResizeAt(console.Clock().UtcNow() + 2s, 100, 30);
  console.QueueKeyAfter(3s, ConsoleKey::A + 2, u'c');

  console.SetCursorPosition(70, 20);
  console.ReadKey();
  EXPECT_EQ(console.WindowWidth(), 80);
  // The resize queued between 'a' and 'b' was still waiting after 'a' was read; the next key
  // request applies it.
  EXPECT_TRUE(console.KeyAvailable());  // applies the resize in front of "b"
  EXPECT_EQ(console.WindowWidth(), 40);
  EXPECT_EQ(console.WindowHeight(), 10);
  // In the 40-by-10 window, column 70 is clamped to 39 and row 20 is kept. The window top becomes
  // 11, so row 20 is the last row shown (11 + 10 - 1 = 20).
  EXPECT_EQ(console.GetCursorPosition().Left, 39);
  EXPECT_EQ(console.GetCursorPosition().Top, 20);
  EXPECT_EQ(console.WindowTop(), 11);
  console.ReadKey();
  EXPECT_FALSE(console.KeyAvailable());
  EXPECT_EQ(console.WindowWidth(), 40);
  console.Clock().Sleep(2000);
  // At 2 s the timed resize is due and is applied here, while the 'c' key at 3 s is not yet due.
  EXPECT_FALSE(console.KeyAvailable());
  EXPECT_EQ(console.WindowWidth(), 100);
  EXPECT_EQ(console.ReadKey().KeyChar, u'c');
}

TEST(ScriptedConsoleTest, FaultPlanFailsTheChosenCalls) {
  ScriptedConsole console(80, 25);
  // Calls are counted per operation: only the second WindowWidth throws, and the failed call is
  // still counted, giving 3.
  console.FailNthCall(ConsoleOp::WindowWidth, 2);
  EXPECT_EQ(console.WindowWidth(), 80);
  EXPECT_THROW(console.WindowWidth(), ConsoleError);
  EXPECT_EQ(console.WindowWidth(), 80);
  EXPECT_EQ(console.CallCount(ConsoleOp::WindowWidth), 3);

  console.FailAlways(ConsoleOp::SetCursorPosition);
  EXPECT_THROW(console.SetCursorPosition(1, 1), ConsoleError);
  EXPECT_THROW(console.SetCursorPosition(1, 1), ConsoleError);
  // The failed moves left the cursor on row 0.
  EXPECT_EQ(console.GetCursorPosition().Top, 0);  // a failed call has no effect
  console.StopFailing(ConsoleOp::SetCursorPosition);
  console.SetCursorPosition(1, 1);

  console.FailAlways(ConsoleOp::Write);
  EXPECT_THROW(console.Write(u"x"), ConsoleError);
  console.WriteLine(u"y");  // other operations are unaffected
  // The failed Write added nothing, so row 1 holds only the line written from column 1.
  EXPECT_EQ(console.Row(1), u" y");

  // The limit caps how many characters one row write stores, and the return value reports the
  // capped count. The attribute write, which has no limit, stores all 3; a limit of 0 then stores
  // none.
  console.LimitRowWrite(ConsoleOp::WriteRowCharacters, 5);
  EXPECT_EQ(console.WriteRowCharacters(4, u"abcdefgh"), 5);
  EXPECT_EQ(console.Row(4), u"abcde");
  const std::uint16_t attrs[3] = {0x0C, 0x0C, 0x0C};
  EXPECT_EQ(console.WriteRowAttributes(4, attrs), 3);
  console.LimitRowWrite(ConsoleOp::WriteRowAttributes, 0);
  EXPECT_EQ(console.WriteRowAttributes(4, attrs), 0);
  // Clearing the faults lifts both the limits and the always-failing Write.
  console.ClearFaults();
  EXPECT_EQ(console.WriteRowCharacters(4, u"abcdefgh"), 8);
  console.Write(u"ok");
}

TEST(ScriptedConsoleTest, BeepsAndBellsAreRecordedAndBadBeepsFail) {
  ScriptedConsole console(80, 25);
  auto start = console.Clock().UtcNow();
  console.Beep(880, 80);
  console.WriteBell();
  // Frequencies from 37 to 32767 Hz with a positive duration are accepted; these four pairs lie
  // just outside that range.
  for (auto bad : {std::pair{36, 80}, std::pair{32768, 80}, std::pair{880, 0}, std::pair{880, -5}}) {
    EXPECT_THROW(console.Beep(bad.first, bad.second), ConsoleError) << bad.first << " " << bad.second;
  }
  console.Beep(37, 1);
  console.Beep(32767, 1);
  ASSERT_EQ(console.Beeps().size(), 3u);
  EXPECT_EQ(console.Beeps()[0].FrequencyHz, 880);
  EXPECT_EQ(console.Beeps()[0].DurationMs, 80);
  EXPECT_EQ(console.Beeps()[0].At, start);
  ASSERT_EQ(console.Bells().size(), 1u);
  // The bell's time shows that the beep moved the clock on by its 80 ms, and the empty Sleeps list
  // shows that this move is not recorded as a sleep.
  EXPECT_EQ(console.Bells()[0], start + 80ms);  // the beep blocked for its duration
  EXPECT_TRUE(console.Clock().Sleeps().empty());
}

TEST(ScriptedConsoleTest, ReadOutOfRowsColoursCursorAndWindow) {
  // A 20-by-5 window over a 100-row buffer.
  ScriptedConsole console(20, 5, 100);
  console.WriteLine();
  console.SetForegroundColor(ConsoleColor::White);
  console.Write(u"VORLANE");
  console.ResetColor();
  console.WriteLine(u" menu  ");
  console.SetCursorVisible(false);
  EXPECT_EQ(console.Row(1), u"VORLANE menu");
  EXPECT_EQ(console.FullRow(1).size(), 20u);
  EXPECT_EQ(console.TextColor(1, u"VORLANE"), ConsoleColor::White);
  EXPECT_EQ(console.TextColor(1, u"menu"), ConsoleColor::Gray);
  // There is no single colour for text that spans two colours ("E m" covers White and then Gray),
  // nor for text that is absent.
  EXPECT_EQ(console.TextColor(1, u"E m"), std::nullopt);
  EXPECT_EQ(console.TextColor(1, u"absent"), std::nullopt);
  // Index 6 is the last letter of VORLANE; index 7 is the space written after ResetColor.
  EXPECT_EQ(console.RowColors(1)[6], ConsoleColor::White);
  EXPECT_EQ(console.RowAttributes(1)[7], kDefaultAttribute);
  EXPECT_EQ(console.FindRow(u"menu"), 1);
  // The second argument is the row the search starts from, and -1 means no match.
  EXPECT_EQ(console.FindRow(u"menu", 2), -1);
  EXPECT_EQ(console.Cursor().Top, 2);
  EXPECT_FALSE(console.CursorVisible());
  console.SetCursorPosition(0, 30);
  // Cursor row 30 in a 5-row window puts the window top at 26, the least move that shows it.
  EXPECT_EQ(console.CurrentWindowTop(), 26);
  EXPECT_EQ(console.WindowLeft(), 0);
  EXPECT_EQ(console.BufferHeight(), 100);
  // 31 rows joined by new lines, through the cursor's row 30: row 0 is empty, row 1 holds the text
  // with its trailing spaces dropped, and the rest are empty.
  EXPECT_EQ(console.BufferText(), std::u16string(u"\nVORLANE menu") + std::u16string(29, u'\n'));
}

}  // namespace
