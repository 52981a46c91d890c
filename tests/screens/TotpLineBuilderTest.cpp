#include "screens/TotpLineBuilder.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/Utf16.h"

namespace {

using Program::TotpLineFields;

std::u16string Bar(int filled) {
  std::u16string bar = u"[";
  for (int i = 0; i < 30; ++i) bar += i < filled ? u'\u25A0' : u'\u00B7';
  return bar + u"]";
}

TotpEntry Entry(std::u16string name, std::u16string issuer = u"", std::u16string account = u"",
                std::u16string notes = u"", std::int32_t period = 30) {
  return TotpEntry(std::move(name), std::move(issuer), std::move(account), MakeSecret(Vorlane::SecureBytes{1, 2, 3}), 6,
                   period, TotpAlgorithm::Sha1, std::move(notes));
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
    TotpEntry entry;
    std::u16string code;
    std::int32_t remaining;
    TotpLineFields fields;
    std::u16string expected;
  };
  const Case cases[] = {
      {0, Entry(u"GitHub"), u"123456", 30, none, u"   1. GitHub                    123456"},
      {8, Entry(u"GitHub"), u"123456", 30, none, u"   9. GitHub                    123456"},
      {9, Entry(u"GitHub"), u"123456", 30, none, u"  10. GitHub                    123456"},
      {98, Entry(u"GitHub"), u"123456", 30, none, u"  99. GitHub                    123456"},
      {99, Entry(u"GitHub"), u"123456", 30, none, u"  100. GitHub                    123456"},
      {0, Entry(name24), u"123456", 30, none, u"   1. ABCDEFGHIJKLMNOPQRSTUVWX  123456"},
      {0, Entry(name25), u"123456", 30, none, u"   1. ABCDEFGHIJKLMNOPQRSTUVW\u2026  123456"},
      // The code is not fitted: longer codes shift what follows.
      {0, Entry(u"A"), u"12345678", 30, countdownOnly, u"   1. A                         12345678  [30s]"},
      {0, Entry(u"A"), u"1234567890", 30, countdownOnly, u"   1. A                         1234567890  [30s]"},
      {0, Entry(u"A"), u"******", 1, countdownOnly, u"   1. A                         ******  [ 1s]"},
      {0, Entry(u"A"), u"123456", 30, barOnly, u"   1. A                         123456 " + Bar(30)},
      {0, Entry(u"A"), u"123456", 1, barOnly, u"   1. A                         123456 " + Bar(1)},
      {0, Entry(u"A", u"", u"", u"", 60), u"123456", 1, barOnly, u"   1. A                         123456 " + Bar(0)},
      {0, Entry(u"A", u"Issuer17CharsLong"), u"123456", 5, issuerOnly,
       u"   1. A                         123456  Issuer: Issuer17CharsLo\u2026"},
      {0, Entry(u"A", u"Sixteen-chars-ok"), u"123456", 5, issuerOnly,
       u"   1. A                         123456  Issuer: Sixteen-chars-ok"},
      {0, Entry(u"A", u" \t "), u"123456", 5, issuerOnly,
       u"   1. A                         123456  Issuer: empty           "},
      {0, Entry(u"A", u"", u"user@example.com.longer"), u"123456", 5, accountOnly,
       u"   1. A                         123456  Account: user@example.com.long\u2026"},
      {0, Entry(u"A", u"", u"", u"Backup codes in the safe!"), u"123456", 5, noteOnly,
       u"   1. A                         123456  Note: Backup codes in the saf\u2026"},
      {4, Entry(u"Mail", u"", u"", u"", 30), u"654321", 15, all,
       u"   5. Mail                      654321  Issuer: empty             Account: empty                   [15s] " +
           Bar(15) + u"  Note: empty                   "},
      {0, Entry(u"Bank", u"Bank Inc", u"me", u"pin"), u"000001", 30, all,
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
