#include "screens/TotpLineBuilder.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/Utf16.h"
#include "support/EntryBuilder.h"

namespace {

using TestSupport::TestEntry;

using Program::TotpLineFields;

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
  const Case cases[] = {
      {1, 60, 0},   {3, 60, 2},   {5, 60, 2},    {59, 60, 30},  {60, 60, 30}, {30, 30, 30}, {1, 30, 1},
      {15, 30, 15}, {7, 20, 10},  {1, 4, 8},     {5, 300, 0},   {15, 300, 2}, {25, 300, 2}, {45, 300, 4},
      // Out-of-range inputs clamp instead of overrunning the bar.
      {0, 30, 0},   {-5, 30, 0},  {45, 30, 30},  {1, 0, 30},    {0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.remaining << "/" << c.period);
    const auto bar = Program::BuildProgressBar(c.remaining, c.period);
    EXPECT_EQ(bar.size(), 32u);
    EXPECT_EQ(bar, Bar(c.filled));
  }
}

TEST(TotpLineBuilderTest, RowText) {
  const TotpLineFields none{false, false, false, false, false};
  const TotpLineFields barOnly{};
  const TotpLineFields all{true, true, true, true, true};
  const TotpLineFields issuerOnly{true, false, false, false, false};
  const TotpLineFields accountOnly{false, true, false, false, false};
  const TotpLineFields countdownOnly{false, false, true, false, false};
  const TotpLineFields noteOnly{false, false, false, false, true};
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
    EXPECT_EQ(Program::BuildTotpDisplayLine(c.index, c.entry, c.code, c.remaining, c.fields), c.expected);
  }
}

TEST(TotpLineBuilderTest, FitCountsUtf16Units) {
  EXPECT_EQ(Program::FitText(u"", 3), u"   ");
  EXPECT_EQ(Program::FitText(u"abcd", 3), u"ab\u2026");
  // A character outside the BMP is two units wide.
  EXPECT_EQ(Program::FitText(u"\U0001F600ab", 4), u"\U0001F600ab");
  EXPECT_EQ(Program::FitText(u"\U0001F600ab", 3), u"\U0001F600\u2026");
  EXPECT_EQ(Program::FitText(u"x", 0), u"");
}

}  // namespace
