/*
 * Checks the pure text builders behind a TOTP row: the 30-cell progress bar, the full row with its
 * optional segments, the row cut to a given number of cells, and FitText, which pads or cuts a
 * field. Each case table compares exact strings, so widths, padding and the ellipsis mark are all
 * pinned down.
 */
#include "screens/TotpLineBuilder.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/Utf16.h"
#include "support/EntryBuilder.h"

namespace {

using TestSupport::TestEntry;

using Program::TotpLineFields;

// The expected bar is filled squares for the first filled cells and middle dots for the rest, in
// brackets, 32 units long.
std::u16string Bar(int filled) {
  std::u16string bar = u"[";
  for (int i = 0; i < 30; ++i) bar += i < filled ? u'\u25A0' : u'\u00B7';
  return bar + u"]";
}

TEST(TotpLineBuilderTest, ProgressBarRoundsHalfToEven) {
  struct Case {
    std::int32_t remaining, period;
    int filled;
  };
  // Filled cells are 30 × remaining ÷ period, rounded half to even. For example, 3/60 gives 1.5
  // and rounds to 2, 5/60 gives 2.5 and rounds to 2, 7/20 gives 10.5 and rounds to 10, 1/4 gives
  // 7.5 and rounds to 8, and 1/60 gives 0.5 and rounds to 0.
  const Case cases[] = {
      {1, 60, 0},   {3, 60, 2},   {5, 60, 2},    {59, 60, 30},  {60, 60, 30}, {30, 30, 30}, {1, 30, 1},
      {15, 30, 15}, {7, 20, 10},  {1, 4, 8},     {5, 300, 0},   {15, 300, 2}, {25, 300, 2}, {45, 300, 4},
      // Out-of-range inputs clamp instead of overrunning the bar.
      {0, 30, 0},   {-5, 30, 0},  {45, 30, 30},  {1, 0, 30},    {0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.remaining << "/" << c.period);
    const auto bar = Program::BuildProgressBar(c.remaining, c.period);
    // Every case, clamped or not, must give 30 cells and two brackets.
    EXPECT_EQ(bar.size(), 32u);
    EXPECT_EQ(bar, Bar(c.filled));
  }
}

TEST(TotpLineBuilderTest, RowText) {
  // Going by the cases, the five flags are issuer, account, countdown, bar and note. The empty
  // initializer keeps the defaults, which the expected text shows as the bar alone.
  const TotpLineFields none{false, false, false, false, false};
  const TotpLineFields barOnly{};
  const TotpLineFields all{true, true, true, true, true};
  const TotpLineFields issuerOnly{true, false, false, false, false};
  const TotpLineFields accountOnly{false, true, false, false, false};
  const TotpLineFields countdownOnly{false, false, true, false, false};
  const TotpLineFields noteOnly{false, false, false, false, true};
  // name24 fills the 24-unit name field exactly; name25 is one unit over and is cut to 23 units
  // plus the mark.
  const std::u16string name24 = u"ABCDEFGHIJKLMNOPQRSTUVWX";
  const std::u16string name25 = u"ABCDEFGHIJKLMNOPQRSTUVWXY";
  struct Case {
    std::int32_t index;
    Program::TotpEntry entry;
    std::u16string code;
    std::int32_t remaining;
    TotpLineFields fields;
    std::u16string expected;
  };
  // Each row starts with two spaces and the index plus one, right-aligned in two columns, so 100
  // widens the row by one. Two spaces then separate the 24-unit name from the code.
  const Case cases[] = {
      {0, TestEntry(u"GitHub").Build(), u"123456", 30, none, u"   1. GitHub                    123456"},
      {8, TestEntry(u"GitHub").Build(), u"123456", 30, none, u"   9. GitHub                    123456"},
      {9, TestEntry(u"GitHub").Build(), u"123456", 30, none, u"  10. GitHub                    123456"},
      {98, TestEntry(u"GitHub").Build(), u"123456", 30, none, u"  99. GitHub                    123456"},
      {99, TestEntry(u"GitHub").Build(), u"123456", 30, none, u"  100. GitHub                    123456"},
      {0, TestEntry(name24).Build(), u"123456", 30, none, u"   1. ABCDEFGHIJKLMNOPQRSTUVWX  123456"},
      {0, TestEntry(name25).Build(), u"123456", 30, none, u"   1. ABCDEFGHIJKLMNOPQRSTUVW\u2026  123456"},
      // The code is not fitted: longer codes shift what follows.
      {0, TestEntry(u"A").Build(), u"12345678", 30, countdownOnly, u"   1. A                         12345678  [30s]"},
      {0, TestEntry(u"A").Build(), u"1234567890", 30, countdownOnly,
       u"   1. A                         1234567890  [30s]"},
      {0, TestEntry(u"A").Build(), u"******", 1, countdownOnly, u"   1. A                         ******  [ 1s]"},
      {0, TestEntry(u"A").Build(), u"123456", 30, barOnly, u"   1. A                         123456 " + Bar(30)},
      {0, TestEntry(u"A").Build(), u"123456", 1, barOnly, u"   1. A                         123456 " + Bar(1)},
      {0, TestEntry(u"A").Period(60).Build(), u"123456", 1, barOnly,
       u"   1. A                         123456 " + Bar(0)},
      {0, TestEntry(u"A").Issuer(u"Issuer17CharsLong").Build(), u"123456", 5, issuerOnly,
       u"   1. A                         123456  Issuer: Issuer17CharsLo\u2026"},
      {0, TestEntry(u"A").Issuer(u"Sixteen-chars-ok").Build(), u"123456", 5, issuerOnly,
       u"   1. A                         123456  Issuer: Sixteen-chars-ok"},
      {0, TestEntry(u"A").Issuer(u" \t ").Build(), u"123456", 5, issuerOnly,
       u"   1. A                         123456  Issuer: empty           "},
      {0, TestEntry(u"A").Account(u"user@example.com.longer").Build(), u"123456", 5, accountOnly,
       u"   1. A                         123456  Account: user@example.com.long\u2026"},
      {0, TestEntry(u"A").Notes(u"Backup codes in the safe!").Build(), u"123456", 5, noteOnly,
       u"   1. A                         123456  Note: Backup codes in the saf\u2026"},
      {4, TestEntry(u"Mail").Build(), u"654321", 15, all,
       u"   5. Mail                      654321  Issuer: empty             Account: empty                   [15s] " +
           Bar(15) + u"  Note: empty                   "},
      {0, TestEntry(u"Bank").Issuer(u"Bank Inc").Account(u"me").Notes(u"pin").Build(), u"000001", 30, all,
       u"   1. Bank                      000001  Issuer: Bank Inc          Account: me                      [30s] " +
           Bar(30) + u"  Note: pin                     "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Vorlane::Utf16ToUtf8(c.expected));
    // In the remaining cases, the issuer is padded or cut to 16 units, so 17 characters become 15
    // plus the mark, and a blank issuer prints as empty. Seconds show two wide, as in "[ 1s]".
    // With a period of 60 and 1 second left, the bar gets 0.5 cells, which rounds to none.
    EXPECT_EQ(Program::BuildTotpDisplayLine(c.index, c.entry, c.code, c.remaining, c.fields), c.expected);
  }
}

// A row shown in fewer cells than it needs: the name gives way to the code,
// and a code that does not fit even then is cut with a mark, never shown as
// a shorter number.
TEST(TotpLineBuilderTest, InANarrowRowTheCodeComesBeforeTheName) {
  const TotpLineFields countdown{false, false, true, false, false};
  struct Case {
    std::int32_t index;
    std::u16string name;
    std::u16string code;
    std::size_t cells;
    std::u16string expected;
  };
  // The prefix "   1. " is 6 units and two spaces separate name from code, so the name gets cells
  // − 8 − code length. That gives 39 − 16 = 23 for an eight-digit code and 31 − 14 = 17 for six
  // digits. At 19 cells a ten-digit code leaves 1, room only for the mark; at 18 it leaves none.
  // Below that the code is cut: 17 cells leave 9 after the 8-unit prefix, so 8 digits and the
  // mark.
  const Case cases[] = {
      // Room for both: as in a wide row, the segments after the code cut by the screen.
      {0, u"Alpha", u"123456", 79, u"   1. Alpha                     123456  [30s]"},
      {0, u"Alpha", u"123456", 38, u"   1. Alpha                     123456"},
      // A 40-column window (39 cells): an eight-digit code whole, the name in 23.
      {1, u"Beta", u"08477842", 39, u"   2. Beta                     08477842"},
      {1, u"A name of twenty-four ch", u"08477842", 39, u"   2. A name of twenty-four \u2026  08477842"},
      {0, u"Alpha", u"123456", 31, u"   1. Alpha              123456"},
      {0, u"Alpha", u"1234567890", 19, u"   1. \u2026  1234567890"},
      {0, u"Alpha", u"1234567890", 18, u"   1.   1234567890"},
      {0, u"Alpha", u"******", 19, u"   1. Alpha  ******"},
      // No room left for the whole code: cut, ending in the mark.
      {0, u"Alpha", u"1234567890", 17, u"   1.   12345678\u2026"},
      {99999, u"Alpha", u"12345678", 19, u"  100000.   123456\u2026"},
      {0, u"Alpha", u"123456", 9, u"   1.   \u2026"},
      // Too short to reach the code at all: the row's last cell says so.
      {0, u"Alpha", u"123456", 8, u"   1.  \u2026"},
      {0, u"Alpha", u"123456", 3, u"  \u2026"},
      {0, u"Alpha", u"123456", 0, u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Vorlane::Utf16ToUtf8(c.expected));
    const std::u16string line =
        Program::BuildTotpDisplayLine(c.index, TestEntry(c.name).Build(), c.code, 30, countdown, c.cells);
    // Only the first cells units are compared, so segments past the cut go unchecked; the next
    // line keeps each expected string within its cells.
    EXPECT_EQ(line.substr(0, std::min(line.size(), c.cells)), c.expected);
    EXPECT_LE(c.expected.size(), c.cells);
  }
}

TEST(TotpLineBuilderTest, FitCountsUtf16Units) {
  // FitText pads to the width, or cuts to width − 1 units plus the mark, so "abcd" at 3 keeps
  // "ab".
  EXPECT_EQ(Program::FitText(u"", 3), u"   ");
  EXPECT_EQ(Program::FitText(u"abcd", 3), u"ab\u2026");
  // A character outside the BMP is two units wide.
  EXPECT_EQ(Program::FitText(u"\U0001F600ab", 4), u"\U0001F600ab");
  EXPECT_EQ(Program::FitText(u"\U0001F600ab", 3), u"\U0001F600\u2026");
  EXPECT_EQ(Program::FitText(u"x", 0), u"");
}

}  // namespace
