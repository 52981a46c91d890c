// The TOTP screen in a window whose width changes while it runs: rows are
// rewritten short of the window's last column, so nothing a wider window
// left in that column may stay beside a code.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "TotpScreenTestSupport.h"
#include "kit/ScriptedConsole.h"
#include "screens/TotpLineBuilder.h"
#include "support/EntryBuilder.h"
#include "vault/AppState.h"

namespace {

using TestSupport::TestEntry;

using namespace TotpScreenTest;
using Program::s_entries;

// The first row that starts as entry 1's row does.
int FirstEntryRow(const Vorlane::ScriptedConsole& console) {
  for (int row = 0; row < 50; ++row) {
    if (console.Row(row).starts_with(u"   1. ")) return row;
  }
  return -1;
}

// Entry 1's line as a window `width` columns wide shows it: built for its
// first width - 1 cells, and a blank last column.
std::u16string ShownLine(const Program::TotpEntry& entry, std::u16string_view code, long long second, int width) {
  const auto remaining = static_cast<std::int32_t>(entry.PeriodSeconds() - second % entry.PeriodSeconds());
  std::u16string line = Program::BuildTotpDisplayLine(0, entry, code, remaining, Program::TotpLineFields{},
                                                      static_cast<std::size_t>(width - 1));
  line.resize(static_cast<std::size_t>(width - 1), u' ');
  return line + u" ";
}

class TotpScreenResizeTest : public TotpScreenFixture {};

// An 8-digit code ends on column 39 of a wide window. Narrowed from 100 to
// 40 columns, the row that the next second rewrites shows the whole new
// code, one column to the left, and must not keep the digit the wide window
// painted on column 39: RFC 6238's 07081804 (at 1111111109) followed by
// 14050471 (at 1111111110) would read 14050474.
TEST_F(TotpScreenResizeTest, NarrowingLeavesNoOldDigitBesideTheNewCode) {
  Vorlane::ScriptedPlatform local(100, 25);
  s_entries = {TestEntry(u"sha1").Secret(RfcSecret(20)).Digits(8).Build()};
  local.clock.SetNow(At(1111111109));
  local.console.QueueResizeAt(At(1111111109, 500), 40, 25);
  local.console.QueueKeyAt(At(1111111110, 500), Vorlane::KeyForCharacter(0x1B));

  EXPECT_FALSE(Program::TotpMenu());

  const int row = FirstEntryRow(local.console);
  ASSERT_GE(row, 0) << Vorlane::Utf16ToUtf8(local.console.WindowText());
  EXPECT_EQ(local.console.FullRow(row), ShownLine(s_entries[0], u"14050471", 1111111110, 40));
  EXPECT_EQ(local.console.FullRow(row).substr(31), u"14050471 ");
}

// Revealed in a wide window, hidden again after the window narrowed: the
// row shows asterisks and not one digit of the code it showed before.
TEST_F(TotpScreenResizeTest, HidingAfterNarrowingLeavesNoDigitOfTheRevealedCode) {
  Vorlane::ScriptedPlatform local(100, 25);
  s_entries = {TestEntry(u"sha1").Secret(RfcSecret(20)).Digits(8).Build()};
  Program::s_hideCodes = true;
  local.clock.SetNow(At(1111111109));
  local.console.QueueKeys(u"r1\r");
  local.console.QueueResize(40, 25);
  local.console.QueueKeys(u"r\x1b\x1b");

  EXPECT_FALSE(Program::TotpMenu());

  const int row = FirstEntryRow(local.console);
  ASSERT_GE(row, 0) << Vorlane::Utf16ToUtf8(local.console.WindowText());
  EXPECT_EQ(local.console.FullRow(row), ShownLine(s_entries[0], u"********", 1111111109, 40));
}

// The redraw a new width takes is the window's doing, not the user's: the
// expiration beep still sounds at most once in the second.
TEST_F(TotpScreenResizeTest, ANewWidthRedrawsWithoutASecondBeepInTheSameSecond) {
  s_entries = {TestEntry(u"A").Secret(RfcSecret(20)).Period(5).Build()};
  Program::s_expirationSound = true;
  platform.clock.SetNow(At(1700000000));  // 5 seconds left: the beep is due
  console.QueueResizeAt(At(1700000000, 300), 60, 25);
  console.QueueKeyAt(At(1700000000, 600), Vorlane::KeyForCharacter(0x1B));

  EXPECT_FALSE(Program::TotpMenu());

  EXPECT_EQ(console.CallCount(Vorlane::ConsoleOp::Clear), 2) << "the new width was drawn afresh";
  EXPECT_EQ(console.Beeps().size(), 1u);
}

}  // namespace
