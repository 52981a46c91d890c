// The TOTP screen against the virtual clock: rows are repainted once per
// change of the Unix second and not between, and the expiration beep sounds
// at most once per second while an entry is in its last five seconds.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <vector>

#include "TotpScreenTestSupport.h"
#include "kit/ScriptedConsole.h"
#include "support/EntryBuilder.h"
#include "totp/Totp.h"
#include "vault/AppState.h"

namespace {

using TestSupport::TestEntry;

using namespace TotpScreenTest;
using Program::s_entries;

// 1700000000 is 20 seconds into a 30-second period (10 left).
constexpr long long kStart = 1700000000;

class TotpScreenTimingTest : public TotpScreenFixture {
 protected:
  // Runs the screen from `start` until Escape arrives `escapeAfterMs` later.
  void RunUntilEscape(Vorlane::VirtualClock::TimePoint start, int escapeAfterMs) {
    platform.clock.SetNow(start);
    TypeAt(start + std::chrono::milliseconds(escapeAfterMs), 0x1B);
    ASSERT_FALSE(Program::TotpMenu());
  }

  int RowWrites() const { return console.CallCount(Vorlane::ConsoleOp::WriteRowCharacters); }

  // Beeps per Unix second, relative to kStart.
  std::map<long long, int> BeepsPerSecond() const {
    std::map<long long, int> perSecond;
    for (const auto& beep : console.Beeps()) {
      EXPECT_EQ(beep.FrequencyHz, 880);
      EXPECT_EQ(beep.DurationMs, 80);
      ++perSecond[Totp::UnixSeconds(beep.At) - kStart];
    }
    return perSecond;
  }
};

TEST_F(TotpScreenTimingTest, RepaintsOncePerSecondChangeAndNeverBetween) {
  struct Case {
    int startMs;        // into the first second
    int escapeAfterMs;  // after the start
    int repaints;
  };
  const Case cases[] = {
      {0, 0, 1}, {0, 950, 1}, {0, 1000, 2}, {900, 150, 2}, {999, 1, 2}, {0, 3500, 4}, {500, 10000, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.startMs << " + " << c.escapeAfterMs);
    Vorlane::ScriptedPlatform local(80, 25);
    s_entries = {TestEntry(u"One").Secret(RfcSecret(20)).Build(), TestEntry(u"Two").Secret(RfcSecret(20)).Build(),
                 TestEntry(u"Three").Secret(RfcSecret(20)).Build()};
    local.clock.SetNow(At(kStart, c.startMs));
    local.console.QueueKeyAt(At(kStart, c.startMs + c.escapeAfterMs), Vorlane::KeyForCharacter(0x1B));
    ASSERT_FALSE(Program::TotpMenu());
    // Every row is rewritten in each repaint, changed or not.
    EXPECT_EQ(local.console.CallCount(Vorlane::ConsoleOp::WriteRowCharacters), 3 * c.repaints);
  }
}

TEST_F(TotpScreenTimingTest, RowsFollowTheClockIntoTheNextPeriod) {
  s_entries = {TestEntry(u"Thirty").Secret(RfcSecret(20)).Build(),
               TestEntry(u"Five").Secret(RfcSecret(20)).Digits(7).Period(5).Build()};
  Program::s_showCountdown = true;
  Program::s_showProgressBar = false;
  // 9 seconds after the start the 30-second period has 1 second left; one more
  // and a new period begins.
  RunUntilEscape(At(kStart + 9, 800), 300);
  const long long now = kStart + 10;
  ASSERT_EQ(platform.clock.UnixSeconds(), now);
  const std::u16string thirty = Totp::Generate(s_entries[0].SecretBytes()->view(), now, 6, 30, Program::TotpAlgorithm::Sha1);
  const std::u16string five = Totp::Generate(s_entries[1].SecretBytes()->view(), now, 7, 5, Program::TotpAlgorithm::Sha1);
  EXPECT_EQ(console.Row(EntryRow(0)), u"   1. Thirty                    " + thirty + u"  [30s]");
  EXPECT_EQ(console.Row(EntryRow(1)), u"   2. Five                      " + five + u"  [ 5s]");
  EXPECT_EQ(RowWrites(), 2 * 2);
}

TEST_F(TotpScreenTimingTest, BeepsInTheLastFiveSecondsOncePerSecond) {
  s_entries = {TestEntry(u"Thirty").Secret(RfcSecret(20)).Build()};
  Program::s_expirationSound = true;
  // 3 seconds in: 7 left; then 5, 4, 3, 2, 1 left at +5..+9; a new period at +10.
  RunUntilEscape(At(kStart + 3), 9000);
  const std::map<long long, int> expected{{5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}};
  EXPECT_EQ(BeepsPerSecond(), expected);
}

TEST_F(TotpScreenTimingTest, ManyDueEntriesStillBeepOncePerSecond) {
  // A 5-second period is always within its last five seconds.
  s_entries = {TestEntry(u"A").Secret(RfcSecret(20)).Period(5).Build(),
               TestEntry(u"B").Secret(RfcSecret(20)).Period(5).Build(), TestEntry(u"C").Secret(RfcSecret(20)).Build(),
               TestEntry(u"D").Secret(RfcSecret(20)).Period(10).Build()};
  Program::s_expirationSound = true;
  RunUntilEscape(At(kStart), 4500);
  const std::map<long long, int> expected{{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}};
  EXPECT_EQ(BeepsPerSecond(), expected);
}

TEST_F(TotpScreenTimingTest, NoBeepWhenSoundIsOffOrThereAreNoEntries) {
  {
    s_entries = {TestEntry(u"A").Secret(RfcSecret(20)).Period(5).Build()};
    Program::s_expirationSound = false;
    RunUntilEscape(At(kStart), 3000);
    EXPECT_TRUE(console.Beeps().empty());
  }
  {
    Vorlane::ScriptedPlatform local(80, 25);
    s_entries.clear();
    Program::s_expirationSound = true;
    local.console.QueueKeyAt(At(kStart, 3000), Vorlane::KeyForCharacter(0x1B));
    local.clock.SetNow(At(kStart));
    ASSERT_FALSE(Program::TotpMenu());
    EXPECT_TRUE(local.console.Beeps().empty());
    EXPECT_TRUE(local.console.Bells().empty());
  }
}

TEST_F(TotpScreenTimingTest, AFullRedrawAllowsASecondBeepInTheSameSecond) {
  s_entries = {TestEntry(u"A").Secret(RfcSecret(20)).Period(5).Build()};
  Program::s_expirationSound = true;
  platform.clock.SetNow(At(kStart));
  TypeAt(At(kStart, 200), u'c');  // the credits stand-in returns at once: redraw in the same second
  RunUntilEscape(At(kStart), 600);
  EXPECT_EQ(flowsRun, std::vector<std::string>{"credits"});
  const std::map<long long, int> expected{{0, 2}};
  EXPECT_EQ(BeepsPerSecond(), expected);
}

TEST_F(TotpScreenTimingTest, ARevealPromptRepaintsButDoesNotBeepAgain) {
  s_entries = {TestEntry(u"A").Secret(RfcSecret(20)).Period(5).Build(),
               TestEntry(u"B").Secret(RfcSecret(20)).Period(5).Build()};
  Program::s_expirationSound = true;
  Program::s_hideCodes = true;
  platform.clock.SetNow(At(kStart));
  TypeAt(At(kStart, 200), u'r');
  Type(u"2\r");
  RunUntilEscape(At(kStart), 600);
  EXPECT_EQ(RowWrites(), 2 * 2) << "the prompt's answer is painted in the same second";
  const std::map<long long, int> expected{{0, 1}};
  EXPECT_EQ(BeepsPerSecond(), expected);
}

TEST_F(TotpScreenTimingTest, ARefusedBeepRingsTheBellInstead) {
  s_entries = {TestEntry(u"A").Secret(RfcSecret(20)).Period(5).Build()};
  Program::s_expirationSound = true;
  console.FailAlways(Vorlane::ConsoleOp::Beep);
  RunUntilEscape(At(kStart), 2500);
  EXPECT_EQ(console.Bells().size(), 3u);
  console.FailAlways(Vorlane::ConsoleOp::WriteBell);
  Vorlane::ScriptedPlatform local(80, 25);
  local.console.FailAlways(Vorlane::ConsoleOp::Beep);
  local.console.FailAlways(Vorlane::ConsoleOp::WriteBell);
  local.console.QueueKeyAt(local.clock.UtcNow() + std::chrono::milliseconds(1500), Vorlane::KeyForCharacter(0x1B));
  EXPECT_FALSE(Program::TotpMenu()) << "a refused bell is ignored";
}

TEST_F(TotpScreenTimingTest, NothingIsRepaintedWhileAFlowRuns) {
  s_entries = {TestEntry(u"A").Secret(RfcSecret(20)).Build()};
  // The stand-in takes a minute; the rows catch up once, after the redraw.
  onFlow = [this] { platform.clock.Advance(std::chrono::seconds(60)); };
  TypeAt(At(kStart, 100), u'1');
  RunUntilEscape(At(kStart), 60200);
  EXPECT_EQ(RowWrites(), 2);
}

}  // namespace
