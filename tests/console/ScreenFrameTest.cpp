/*
 * Tests the screen-drawing helpers and the guarded console queries. Header and separator output is
 * checked across window widths through a parameterised suite whose cases give the width text is
 * centred in and the rule length. Expected rows are laid out with WrappedRows, so text wider than
 * the window wraps as the console would. The SafeConsole tests show each query giving a fixed
 * answer when the console fails or is absent, while the drawing helpers let ConsoleError through.
 */
#include <gtest/gtest.h>

#include "KitTestSupport.h"
#include "console/SafeConsole.h"
#include "console/ScreenFrame.h"
#include "console/StatusScreens.h"
#include "kit/ScriptedConsole.h"

namespace {

using Vorlane::ConsoleColor;
using Vorlane::ConsoleOp;
using Vorlane::ScriptedPlatform;
using namespace KitTest;

struct FrameCase {
  int windowWidth;
  int centringWidth;  // what the header centres in
  int ruleLength;
};

class ScreenFrameWidths : public ::testing::TestWithParam<FrameCase> {};

// VORLANE and the upper-cased subtitle are each indented by half the space the centring width
// leaves, rounded down. At 80 columns that is (80 - 7) / 2 = 36 spaces before VORLANE and (80 -
// 12) / 2 = 34 before UNLOCK VAULT. A 10-column window still centres in 20, so its rows wrap.
TEST_P(ScreenFrameWidths, HeaderCentresInTheSafeWidthAndWrapsBeyondTheWindow) {
  const FrameCase c = GetParam();
  ScriptedPlatform platform(c.windowWidth, 25);
  auto& console = platform.console;

  Program::DrawHeader(u"Unlock Vault");

  const std::u16string title = Spaces((c.centringWidth - 7) / 2) + u"VORLANE";
  const std::u16string subtitle = Spaces((c.centringWidth - 12) / 2) + u"UNLOCK VAULT";
  const auto expected = WrappedRows({u"", title, subtitle, u""}, c.windowWidth);
  EXPECT_EQ(Rows(console, 0, static_cast<int>(expected.size())), RightTrimmed(expected));
  EXPECT_EQ(console.Cursor().Top, static_cast<int>(expected.size()));
  EXPECT_EQ(console.Cursor().Left, 0);
  // Colours are only checked when the text fits on its row.
  if (c.windowWidth >= c.centringWidth) {
    EXPECT_EQ(console.TextColor(1, u"VORLANE"), ConsoleColor::White);
    EXPECT_EQ(console.TextColor(2, u"UNLOCK VAULT"), ConsoleColor::Gray);
  }
  EXPECT_TRUE(IsDefaultColour(console));
}

TEST_P(ScreenFrameWidths, SeparatorIsHeldBetween20And72Characters) {
  const FrameCase c = GetParam();
  ScriptedPlatform platform(c.windowWidth, 25);
  auto& console = platform.console;

  Program::WriteSeparator();

  // The rule follows two spaces, so column 2 holds its first character and must be DarkGray.
  const auto expected = WrappedRows({u"  " + Repeat(u'\u2500', c.ruleLength)}, c.windowWidth);
  EXPECT_EQ(Rows(console, 0, static_cast<int>(expected.size())), RightTrimmed(expected));
  EXPECT_EQ(console.ColorAt(2, 0), ConsoleColor::DarkGray);
  EXPECT_EQ(console.Cursor().Top, static_cast<int>(expected.size()));
  EXPECT_TRUE(IsDefaultColour(console));
}

INSTANTIATE_TEST_SUITE_P(Widths, ScreenFrameWidths,
                         ::testing::Values(FrameCase{10, 20, 8}, FrameCase{20, 20, 18}, FrameCase{21, 21, 19},
                                           FrameCase{22, 22, 20}, FrameCase{50, 50, 46}, FrameCase{76, 76, 72},
                                           FrameCase{80, 80, 72}, FrameCase{200, 200, 72}));

// An 85-character subtitle gets no indent and wraps as 80 then 5 characters on rows 2 and 3. Row 4
// is the header's closing blank line, and the cursor ends on row 5.
TEST(ScreenFrame, HeaderSubtitleOfWindowWidthOrMoreStartsAtColumnZero) {
  ScriptedPlatform platform(80, 25);
  auto& console = platform.console;
  const std::u16string subtitle = Repeat(u'a', 85);

  Program::DrawHeader(subtitle);

  EXPECT_EQ(console.Row(2), Repeat(u'A', 80));
  EXPECT_EQ(console.Row(3), Repeat(u'A', 5));
  EXPECT_EQ(console.Row(4), u"");
  EXPECT_EQ(console.Cursor().Top, 5);
}

TEST(ScreenFrame, HeaderUpperCasesBeyondAscii) {
  ScriptedPlatform platform(80, 25);
  Program::DrawHeader(u"Schl\u00FCssel");
  // The non-ASCII letter in the subtitle is upper-cased too, not only a to z.
  EXPECT_NE(platform.console.FindRow(u"SCHL\u00DCSSEL"), -1);
}

TEST(ScreenFrame, MenuItemHasAWhiteBracketedKey) {
  ScriptedPlatform platform(80, 25);
  auto& console = platform.console;

  Program::WriteMenuItem(u"1", u"Create New Vault");

  EXPECT_EQ(console.Row(0), u"  [1]  Create New Vault");
  EXPECT_EQ(console.TextColor(0, u"[1]"), ConsoleColor::White);
  EXPECT_EQ(console.TextColor(0, u"  Create New Vault"), ConsoleColor::Gray);
  EXPECT_EQ(console.Cursor().Top, 1);
  EXPECT_TRUE(IsDefaultColour(console));
}

// A failing WriteLine is not swallowed by the drawing helpers; each one throws ConsoleError.
TEST(ScreenFrame, DrawingFailuresReachTheCaller) {
  ScriptedPlatform platform(80, 25);
  platform.console.FailAlways(ConsoleOp::WriteLine);
  EXPECT_THROW(Program::DrawHeader(u"x"), Vorlane::ConsoleError);
  EXPECT_THROW(Program::WriteSeparator(), Vorlane::ConsoleError);
  EXPECT_THROW(Program::ShowError(u"x"), Vorlane::ConsoleError);
}

// --- Safe queries --------------------------------------------------------

TEST(SafeConsole, WidthIsAtLeast20And80WhenUnreadable) {
  // A 10-column window is reported as 20, a 133-column one as it is, and 80 when the width cannot
  // be read.
  ScriptedPlatform platform(10, 25);
  EXPECT_EQ(Program::SafeConsoleWidth(), 20);
  platform.console.Resize(133, 25);
  EXPECT_EQ(Program::SafeConsoleWidth(), 133);
  platform.console.FailAlways(ConsoleOp::WindowWidth);
  EXPECT_EQ(Program::SafeConsoleWidth(), 80);
}

TEST(SafeConsole, WindowTopIsZeroWhenUnreadable) {
  ScriptedPlatform platform(80, 25);
  platform.console.SetWindowTop(300);
  EXPECT_EQ(Program::SafeWindowTop(), 300);
  platform.console.FailAlways(ConsoleOp::WindowTop);
  EXPECT_EQ(Program::SafeWindowTop(), 0);
}

// A window of 30 rows starting at 100 makes rows 100 to 129 visible; -1 and INT_MAX both lie
// outside it.
TEST(SafeConsole, RowVisibilityFollowsTheWindow) {
  ScriptedPlatform platform(80, 30);
  platform.console.SetWindowTop(100);
  struct Case {
    int row;
    bool visible;
  };
  for (const Case c : {Case{99, false}, Case{100, true}, Case{129, true}, Case{130, false}, Case{-1, false},
                       Case{2147483647, false}}) {
    EXPECT_EQ(Program::IsConsoleRowVisible(c.row), c.visible) << c.row;
  }
}

// A console that reports a window of no rows.
class ZeroHeightConsole : public Vorlane::ScriptedConsole {
 public:
  using ScriptedConsole::ScriptedConsole;
  // Only the height is overridden, so every other query still comes from the scripted console.
  int WindowHeight() override { return 0; }
};

// With a height of 0 the top row still counts as visible, so the window is treated as at least one
// row.
TEST(SafeConsole, WindowOfNoRowsShowsOnlyItsTopRow) {
  Vorlane::VirtualClock clock;
  ZeroHeightConsole console(80, 25, clock);
  Vorlane::ScopedPlatform scope(console, clock);
  console.SetWindowTop(40);
  EXPECT_TRUE(Program::IsConsoleRowVisible(40));
  EXPECT_FALSE(Program::IsConsoleRowVisible(41));
  EXPECT_FALSE(Program::IsConsoleRowVisible(39));
}

// When either window query fails, any row, even -1 or 5000, is treated as visible.
TEST(SafeConsole, UnreadableWindowCountsEveryRowAsVisible) {
  for (ConsoleOp op : {ConsoleOp::WindowTop, ConsoleOp::WindowHeight}) {
    ScriptedPlatform platform(80, 25);
    platform.console.FailAlways(op);
    EXPECT_TRUE(Program::IsConsoleRowVisible(5000)) << Vorlane::ConsoleOpName(op);
    EXPECT_TRUE(Program::IsConsoleRowVisible(-1)) << Vorlane::ConsoleOpName(op);
  }
}

// No ScriptedPlatform exists here, so every query gives its fallback and the two actions neither
// act nor throw.
TEST(SafeConsole, WithoutAnyConsoleTheQueriesFallBack) {
  EXPECT_EQ(Program::SafeConsoleWidth(), 80);
  EXPECT_EQ(Program::SafeWindowTop(), 0);
  EXPECT_TRUE(Program::IsConsoleRowVisible(12345));
  EXPECT_NO_THROW(Program::TrySetCursorVisible(true));
  EXPECT_NO_THROW(Program::BeepSafe(880, 80));
}

// The failed switch leaves the cursor hidden, as it was set before.
TEST(SafeConsole, CursorSwitchIgnoresFailures) {
  ScriptedPlatform platform(80, 25);
  Program::TrySetCursorVisible(false);
  EXPECT_FALSE(platform.console.CursorVisible());
  platform.console.FailAlways(ConsoleOp::SetCursorVisible);
  EXPECT_NO_THROW(Program::TrySetCursorVisible(true));
  EXPECT_FALSE(platform.console.CursorVisible());
}

// 880 for 80 beeps. A frequency of 20 or 40000, or a zero duration, rings the bell instead. When
// the bell fails too, nothing sounds and nothing is thrown.
TEST(SafeConsole, BeepFallsBackToBellThenToNothing) {
  struct Case {
    int frequency;
    int duration;
    bool failBell;
    std::size_t beeps;
    std::size_t bells;
  };
  for (const Case c : {Case{880, 80, false, 1, 0}, Case{20, 80, false, 0, 1}, Case{40000, 80, false, 0, 1},
                       Case{880, 0, false, 0, 1}, Case{20, 80, true, 0, 0}}) {
    ScriptedPlatform platform(80, 25);
    if (c.failBell) platform.console.FailAlways(ConsoleOp::WriteBell);
    EXPECT_NO_THROW(Program::BeepSafe(c.frequency, c.duration));
    EXPECT_EQ(platform.console.Beeps().size(), c.beeps) << c.frequency;
    EXPECT_EQ(platform.console.Bells().size(), c.bells) << c.frequency;
  }
}

}  // namespace
