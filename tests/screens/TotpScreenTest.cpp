/*
 * Tests the main TOTP screen that TotpMenu runs on the scripted console and clock of
 * TotpScreenFixture. Each test sets s_entries and the global display flags, queues keys, and runs
 * TotpMenu until Escape returns false or E returns true. The rows are then compared with lines
 * made by BuildTotpDisplayLine and codes from Totp::Generate. Tests that loop over cases build a
 * fresh local ScriptedPlatform for each case and read its console. The keys that open flows are
 * recorded in flowsRun, and onFlow lets a test change state inside a flow.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TotpScreenTestSupport.h"
#include "kit/Seams.h"
#include "platform/FileSystem.h"
#include "platform/GuardedSave.h"
#include "screens/TotpLineBuilder.h"
#include "support/EntryBuilder.h"
#include "support/TempFolder.h"
#include "support/WideScreen.h"
#include "totp/Totp.h"
#include "vault/AppState.h"
#include "vault/VaultFile.h"

namespace {

using TestSupport::TestEntry;

using namespace TotpScreenTest;
using Program::s_entries;
using Vorlane::ConsoleColor;
namespace Key = Vorlane::ConsoleKey;

constexpr char16_t kEsc = 0x1B;

// A separator row: two spaces, then 72 box-drawing horizontal lines.
std::u16string Rule() { return u"  " + std::u16string(72, u'\u2500'); }

// What a repainted row holds on an 80-column console: the line cut or
// padded to 79 cells, shown right-trimmed.
std::u16string PaintedRow(std::int32_t index, const Program::TotpEntry& entry, std::u16string_view code, long long second) {
  // The seconds left in the period. For example, with a 30-second period at 1700000000 the
  // remainder is 20, so 10 seconds are left.
  const auto remaining = static_cast<std::int32_t>(entry.PeriodSeconds() - second % entry.PeriodSeconds());
  std::u16string line = Program::BuildTotpDisplayLine(index, entry, code, remaining, Program::TotpLineFields{});
  line.resize(std::min<std::size_t>(line.size(), 79));
  // If the line is all spaces, find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
  // line is erased.
  line.erase(line.find_last_not_of(u' ') + 1);
  return line;
}

std::u16string LiveCode(const Program::TotpEntry& entry, long long second) {
  // The code comes straight from the entry's secret, digits, period and algorithm, so the screen
  // is checked against the generator rather than against itself.
  return Totp::Generate(entry.SecretBytes()->view(), second, entry.Digits(), entry.PeriodSeconds(), entry.Algorithm());
}

bool RowIsAll(const Vorlane::ScriptedConsole& console, int row, ConsoleColor colour) {
  const auto colours = console.RowColors(row);
  // Only the first 79 cells are checked, because painted rows stop short of the 80th column.
  return std::all_of(colours.begin(), colours.begin() + 79, [&](ConsoleColor c) { return c == colour; });
}

class TotpScreenTest : public TotpScreenFixture {};

// A 6-digit and an 8-digit entry with hidden codes show six and eight asterisks. With automatic
// save off, the V hint fills row 19.
TEST_F(TotpScreenTest, FullLayoutWithHiddenCodesAndManualSave) {
  s_entries = {TestEntry(u"Alpha").Secret(RfcSecret(20)).Build(),
               TestEntry(u"Beta").Secret(RfcSecret(20)).Digits(8).Period(60).Build()};
  Program::s_hideCodes = true;
  Program::s_automaticSave = false;
  const long long now = platform.clock.UnixSeconds();
  // Escape as the only key draws the screen once and leaves it in place for the checks.
  Type(u"\x1b");

  EXPECT_FALSE(Program::TotpMenu());

  const std::vector<std::u16string> expected = {
      u"",
      std::u16string(36, u' ') + u"VORLANE",
      std::u16string(38, u' ') + u"TOTP",
      u"",
      u"  Codes hidden. Press R and select an entry to reveal.",
      u"",
      PaintedRow(0, s_entries[0], u"******", now),
      PaintedRow(1, s_entries[1], u"********", now),
      u"",
      Rule(),
      u"  [1]  Add Entry",
      u"  [2]  Modify Entry",
      u"  [3]  Delete Entry",
      u"  [R]  Reveal Entry",
      Rule(),
      u"  [S]  Settings",
      u"  [C]  Credits",
      u"  [E]  Exit",
      Rule(),
      u"  Automatic save is OFF. Press V to save the vault.",
      u"",
  };
  for (std::size_t row = 0; row < expected.size(); ++row) {
    EXPECT_EQ(console.Row(static_cast<int>(row)), expected[row]) << "row " << row;
  }
  EXPECT_EQ(console.TextColor(4, u"Codes hidden"), ConsoleColor::DarkGray);
  EXPECT_EQ(console.TextColor(19, u"Automatic save is OFF"), ConsoleColor::DarkGray);
  EXPECT_EQ(console.TextColor(10, u"[1]"), ConsoleColor::White);
  // Hidden codes: asterisks, the whole row DarkGray.
  EXPECT_TRUE(RowIsAll(console, 6, ConsoleColor::DarkGray));
  EXPECT_TRUE(RowIsAll(console, 7, ConsoleColor::DarkGray));
  // The cursor rests at the start of row 20, the row after the last line of text.
  EXPECT_EQ(console.Cursor().Left, 0);
  EXPECT_EQ(console.Cursor().Top, 20);
}

TEST_F(TotpScreenTest, NoEntriesShowsTheHintAndNoRevealEvenWhileHidden) {
  Program::s_hideCodes = true;
  Type(u"r\x1b");  // R does nothing here: the Escape is the screen's own key

  EXPECT_FALSE(Program::TotpMenu());

  const std::vector<std::u16string> expected = {
      u"",     std::u16string(36, u' ') + u"VORLANE", std::u16string(38, u' ') + u"TOTP", u"",
      u"  No TOTP entries yet.", u"", Rule(), u"  [1]  Add Entry", u"  [2]  Modify Entry", u"  [3]  Delete Entry",
      Rule(),  u"  [S]  Settings", u"  [C]  Credits", u"  [E]  Exit", Rule(), u"",
  };
  for (std::size_t row = 0; row < expected.size(); ++row) {
    EXPECT_EQ(console.Row(static_cast<int>(row)), expected[row]) << "row " << row;
  }
  EXPECT_EQ(console.TextColor(4, u"No TOTP entries yet."), ConsoleColor::DarkGray);
  // With no entries, the per-second repaint has no rows to write, so no row is ever rewritten.
  EXPECT_EQ(console.CallCount(Vorlane::ConsoleOp::WriteRowCharacters), 0);
}

// RFC 6238 appendix B: the screen shows exactly the published codes at the
// virtual time, in White, for all three algorithms.
TEST_F(TotpScreenTest, CodesOnScreenAreTheRfcVectorsAtTheVirtualTime) {
  struct Case {
    long long second;
    std::u16string sha1, sha256, sha512;
  };
  // The three cases use the same second for each algorithm, each with its own RFC secret length:
  // 20, 32 and 64 bytes.
  const Case cases[] = {
      {59, u"94287082", u"46119246", u"90693936"},
      {1111111109, u"07081804", u"68084774", u"25091201"},
      {2000000000, u"69279037", u"90698825", u"38618901"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.second);
    Vorlane::ScriptedPlatform local(80, 25);
    local.clock.SetNow(At(c.second, 999));  // the code belongs to the whole second
    s_entries = {TestEntry(u"sha1").Secret(RfcSecret(20)).Digits(8).Build(),
                 TestEntry(u"sha256").Secret(RfcSecret(32)).Digits(8).Algorithm(Program::TotpAlgorithm::Sha256).Build(),
                 TestEntry(u"sha512").Secret(RfcSecret(64)).Digits(8).Algorithm(Program::TotpAlgorithm::Sha512).Build()};
    local.console.QueueKeys(u"\x1b");

    EXPECT_FALSE(Program::TotpMenu());

    const std::u16string codes[] = {c.sha1, c.sha256, c.sha512};
    for (int i = 0; i < 3; ++i) {
      // Shown codes have no hint line, so the entries begin at row 4 rather than row 6.
      EXPECT_EQ(local.console.Row(4 + i), PaintedRow(i, s_entries[static_cast<std::size_t>(i)], codes[i], c.second));
      EXPECT_EQ(LiveCode(s_entries[static_cast<std::size_t>(i)], c.second), codes[i]);
      EXPECT_TRUE(RowIsAll(local.console, 4 + i, ConsoleColor::White));
    }
  }
}

TEST_F(TotpScreenTest, RevealShowsOnlyTheChosenEntryAndEscHidesItAgain) {
  s_entries = {TestEntry(u"One").Secret(RfcSecret(20)).Build(), TestEntry(u"Two").Secret(RfcSecret(20)).Build(),
               TestEntry(u"Three").Secret(RfcSecret(20)).Digits(8).Build()};
  Program::s_hideCodes = true;
  const long long now = platform.clock.UnixSeconds();

  struct Case {
    std::u16string keys;
    int revealed;  // -1: none
  };
  // Each case names the entry index left revealed. "r2\r" reveals the second entry, and in the
  // long case " 1 " is accepted after five rejected answers.
  const Case cases[] = {
      {u"r2\r", 1},
      {u"R3\r", 2},
      // Out of range, zero, not a number and blank are asked again, silently.
      {u"r7\r0\rx\r\r-1\r 1 \r", 0},
      {u"r2\rr\x1b", -1},  // Esc at a second prompt hides the first choice again
      {u"r\x1b", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Vorlane::Utf16ToUtf8(c.keys));
    Vorlane::ScriptedPlatform local(80, 25);
    local.console.QueueKeys(c.keys);
    local.console.QueueKeys(u"\x1b");

    EXPECT_FALSE(Program::TotpMenu());

    for (int i = 0; i < 3; ++i) {
      const Program::TotpEntry& entry = s_entries[static_cast<std::size_t>(i)];
      const bool shown = i == c.revealed;
      // A hidden row shows one asterisk per digit of its entry.
      const std::u16string code = shown ? LiveCode(entry, now) : std::u16string(static_cast<std::size_t>(entry.Digits()), u'*');
      EXPECT_EQ(local.console.Row(6 + i), PaintedRow(i, entry, code, now)) << "entry " << i;
      EXPECT_TRUE(RowIsAll(local.console, 6 + i, shown ? ConsoleColor::White : ConsoleColor::DarkGray)) << "entry " << i;
    }
    // The prompt row is blank again, nothing was written below it, and the
    // cursor is back at its start for the next prompt.
    EXPECT_EQ(local.console.Row(20), u"");
    EXPECT_EQ(local.console.Row(21), u"");
    EXPECT_EQ(local.console.Cursor().Left, 0);
    EXPECT_EQ(local.console.Cursor().Top, 20);
    EXPECT_EQ(local.console.CallCount(Vorlane::ConsoleOp::Clear), 1) << "no full redraw for a reveal";
  }
}

TEST_F(TotpScreenTest, PromptAsksOnTheRowBelowTheScreen) {
  s_entries = {TestEntry(u"One").Secret(RfcSecret(20)).Build(), TestEntry(u"Two").Secret(RfcSecret(20)).Build()};
  Program::s_hideCodes = true;
  // The script stops at '5' while the prompt waits, so TotpMenu throws ScriptExhaustedError and
  // the typed digit is left on screen.
  Type(u"r5");  // the script ends while the prompt waits
  EXPECT_THROW(Program::TotpMenu(), Vorlane::ScriptExhaustedError);
  // Two entries fill rows 6 and 7, and automatic save is on, so there is no save hint and the
  // prompt takes row 19, just after the last rule.
  EXPECT_EQ(console.Row(19), u"  Reveal entry (1-2, ESC cancels): 5");
}

TEST_F(TotpScreenTest, RIsIgnoredWhileCodesAreShown) {
  s_entries = {TestEntry(u"One").Secret(RfcSecret(20)).Build()};
  Type(u"r\x1b");  // were R to prompt, the Escape would be the prompt's and the script would run dry
  EXPECT_FALSE(Program::TotpMenu());
  EXPECT_EQ(console.FindRow(u"Reveal"), -1);
}

TEST_F(TotpScreenTest, KeysOpenTheirFlowsAndRedraw) {
  struct Case {
    Vorlane::KeyInfo key;
    const char* flow;
  };
  // Each flow opens from both the top-row digit and the keypad digit, and each letter works in
  // either case.
  const Case cases[] = {
      {{Key::D0 + 1, u'1'}, "add"},         {{Key::NumPad0 + 1, u'1'}, "add"},
      {{Key::D0 + 2, u'2'}, "modify"},      {{Key::NumPad0 + 2, u'2'}, "modify"},
      {{Key::D0 + 3, u'3'}, "delete"},      {{Key::NumPad0 + 3, u'3'}, "delete"},
      {{Key::A + 18, u's'}, "settings"},    {{Key::A + 18, u'S', Vorlane::ConsoleModifiers::Shift}, "settings"},
      {{Key::A + 2, u'c'}, "credits"},      {{Key::A + 2, u'C', Vorlane::ConsoleModifiers::Shift}, "credits"},
  };
  s_entries = {TestEntry(u"One").Secret(RfcSecret(20)).Build()};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flow);
    flowsRun.clear();
    Vorlane::ScriptedPlatform local(80, 25);
    local.console.QueueKey(c.key);
    local.console.QueueKeys(u"\x1b");
    EXPECT_FALSE(Program::TotpMenu());
    EXPECT_EQ(flowsRun, std::vector<std::string>{c.flow});
    // Two Clears: the first draw and the redraw after the flow returns.
    EXPECT_EQ(local.console.CallCount(Vorlane::ConsoleOp::Clear), 2);
    // The redraw comes after the pass's 50 ms sleep.
    EXPECT_EQ(local.clock.Sleeps().front(), 50);
  }
}

TEST_F(TotpScreenTest, OtherKeysDoNothing) {
  s_entries = {TestEntry(u"One").Secret(RfcSecret(20)).Build()};
  // Letters, digits and keys with no action must neither start a flow nor redraw.
  console.QueueKey(Key::A + 23, u'x');
  console.QueueKey(Key::D0 + 4, u'4');
  console.QueueKey(Key::NumPad0, u'0');
  console.QueueKey(Key::Enter, u'\r');
  console.QueueKey(Key::F1);
  console.QueueKey(Key::A + 21, u'v');  // automatic save is on: V does nothing
  Type(u"\x1b");
  EXPECT_FALSE(Program::TotpMenu());
  EXPECT_TRUE(flowsRun.empty());
  EXPECT_EQ(console.CallCount(Vorlane::ConsoleOp::Clear), 1);
  // One key per pass: seven passes, seven sleeps before the Escape's pass returned.
  EXPECT_EQ(platform.clock.Sleeps().size(), 6u);
}

TEST_F(TotpScreenTest, RevealChoiceIsDroppedByEveryFlowEvenACancelledOne) {
  s_entries = {TestEntry(u"One").Secret(RfcSecret(20)).Build(), TestEntry(u"Two").Secret(RfcSecret(20)).Build()};
  Program::s_hideCodes = true;
  // Every flow key drops the revealed choice, even a flow that changes nothing here.
  for (const char16_t flowKey : {u'1', u'2', u'3', u's', u'c'}) {
    SCOPED_TRACE(static_cast<char>(flowKey));
    Vorlane::ScriptedPlatform local(80, 25);
    local.console.QueueKeys(u"r2\r");
    local.console.QueueKeys(std::u16string(1, flowKey));
    local.console.QueueKeys(u"\x1b");
    EXPECT_FALSE(Program::TotpMenu());
    // Row 7 is entry Two, the one revealed by "r2\r"; after the flow it is back to asterisks in
    // DarkGray.
    EXPECT_EQ(local.console.Row(7).find(u"********"), std::u16string::npos);
    EXPECT_NE(local.console.Row(7).find(u"******"), std::u16string::npos);
    EXPECT_TRUE(RowIsAll(local.console, 7, ConsoleColor::DarkGray));
  }
}

TEST_F(TotpScreenTest, RedrawPicksUpWhatAFlowChanged) {
  s_entries = {TestEntry(u"One").Secret(RfcSecret(20)).Build()};
  // onFlow runs inside the add flow. It appends a 7-digit entry and turns automatic save off, and
  // the redraw must show both changes.
  onFlow = [] {
    s_entries.push_back(TestEntry(u"Added").Secret(RfcSecret(20)).Digits(7).Build());
    Program::s_automaticSave = false;
  };
  Type(u"1\x1b");
  EXPECT_FALSE(Program::TotpMenu());
  const long long now = platform.clock.UnixSeconds();
  // Codes are shown, so entries start at row 4 and the added entry is on row 5.
  EXPECT_EQ(console.Row(5), PaintedRow(1, s_entries[1], LiveCode(s_entries[1], now), now));
  EXPECT_NE(console.FindRow(u"  Automatic save is OFF. Press V to save the vault."), -1);
}

// Names, issuers, accounts and notes come from vaults and backups that anyone
// may have written; a bidirectional control among them is shown, not obeyed.
TEST_F(TotpScreenTest, BidirectionalControlsInEntryTextsAreShownAsStandIns) {
  s_entries = {TestEntry(u"\u202eevil")
                   .Issuer(u"\u2066Iss\u2069")
                   .Account(u"acc\u200f")
                   .Secret(RfcSecret(20))
                   .Notes(u"\u061cnote")
                   .Build()};
  // The issuer, account and note fields are turned on so that every text carrying a control
  // character reaches the line.
  Program::s_showIssuer = Program::s_showAccount = Program::s_showNote = true;
  Type(u"\x1b");
  EXPECT_FALSE(Program::TotpMenu());

  const long long now = platform.clock.UnixSeconds();
  const auto remaining = static_cast<std::int32_t>(30 - now % 30);
  std::u16string expected = Program::BuildTotpDisplayLine(0, s_entries[0], LiveCode(s_entries[0], now), remaining,
                                                          Program::TotpLineFields{true, true, false, true, true});
  std::u16string_view controls = u"\u202e\u2066\u2069\u200f\u061c";
  // This checks that the line builder passes the controls through, so replacing them is the
  // screen's own doing.
  ASSERT_NE(expected.find_first_of(controls), std::u16string::npos);
  // On screen, each control character is expected as U+FFFD.
  std::replace_if(expected.begin(), expected.end(), [&](char16_t c) { return controls.find(c) != controls.npos; },
                  u'\ufffd');
  expected.resize(std::min<std::size_t>(expected.size(), 79));
  expected.erase(expected.find_last_not_of(u' ') + 1);
  EXPECT_EQ(console.Row(EntryRow(0)), expected);
}

TEST_F(TotpScreenTest, EAndEscLeaveAtOnceWithoutSaving) {
  TestSupport::TempFolder dir;
  struct Case {
    Vorlane::KeyInfo key;
    bool result;
  };
  // E in either case returns true; Escape returns false.
  const Case cases[] = {
      {{Key::A + 4, u'e'}, true},
      {{Key::A + 4, u'E', Vorlane::ConsoleModifiers::Shift}, true},
      {{Key::Escape, 0x1B}, false},
  };
  for (const Case& c : cases) {
    // Each case resets the state and points the vault at the temporary folder. Automatic save is
    // off, so any save would have to come from the leaving key, and the file check proves none
    // happened.
    VaultTest::ResetAppState();
    s_entries = {TestEntry(u"Unsaved").Secret(RfcSecret(20)).Build()};
    Program::s_automaticSave = false;
    Program::s_vaultPath = dir.Child(u"v.vlt");
    Program::s_vaultName = u"v.vlt";
    Program::s_vaultPassword = VaultTest::Chars(u"Password-1234");
    Vorlane::ScriptedPlatform local(80, 25);
    local.console.QueueKey(c.key);
    EXPECT_EQ(Program::TotpMenu(), c.result);
    EXPECT_FALSE(Vorlane::FileExists(Program::s_vaultPath));
    EXPECT_EQ(local.clock.Sleeps().size(), 0u) << "left in the pass that read the key";
  }
}

// Codes are hidden and automatic save is off, so V saves. The vault name and password are set so
// that the save can encrypt.
class TotpScreenSaveTest : public TotpScreenFixture {
 protected:
  TotpScreenSaveTest() {
    s_entries = {TestEntry(u"One").Secret(RfcSecret(20)).Build(), TestEntry(u"Two").Secret(RfcSecret(20)).Build()};
    Program::s_hideCodes = true;
    Program::s_automaticSave = false;
    Program::s_vaultName = u"v.vlt";
    Program::s_vaultPassword = VaultTest::Chars(u"Password-1234");
    // Failed saves name the vault's path under the temporary folder.
    console.Resize(TestSupport::WidthForTempPaths(80), 25);
  }
  // The cheap costs apply while the fixture lives, keeping each save's encryption quick.
  EncryptionEngine::ScopedCostsForTesting cheap{VaultTest::kCheapCosts};
  TestSupport::TempFolder dir;
};

TEST_F(TotpScreenSaveTest, VSavesShowsTheStatusAndKeepsTheRevealedEntry) {
  Program::s_vaultPath = dir.Child(u"v.vlt");
  // Entry 2 is revealed, V saves, and Escape leaves.
  Type(u"r2\rv\x1b");

  EXPECT_FALSE(Program::TotpMenu());

  EXPECT_TRUE(Program::HasVorlaneSignature(Program::s_vaultPath));
  const auto& sleeps = platform.clock.Sleeps();
  EXPECT_NE(std::find(sleeps.begin(), sleeps.end(), 500), sleeps.end()) << "the status pause";
  EXPECT_EQ(console.CallCount(Vorlane::ConsoleOp::Clear), 3);  // first draw, status, redraw
  const long long now = platform.clock.UnixSeconds();
  // After the save's redraw, the revealed second entry still shows its live code in White while
  // the first stays hidden.
  EXPECT_EQ(console.Row(7), PaintedRow(1, s_entries[1], LiveCode(s_entries[1], now), now));
  EXPECT_TRUE(RowIsAll(console, 7, ConsoleColor::White));
  EXPECT_TRUE(RowIsAll(console, 6, ConsoleColor::DarkGray));
}

TEST_F(TotpScreenSaveTest, AFailedSaveIsReportedAndTheScreenComesBack) {
  // A file stands where the vault's folder would be created.
  const std::u16string blocker = dir.Child(u"blocker");
  Vorlane::CreateNewFile(blocker, std::vector<std::uint8_t>{1});
  // The vault path lies under a plain file, so creating the folder for the save fails.
  Program::s_vaultPath = Vorlane::CombinePath(blocker, u"v.vlt");
  Type(u"v");  // the script ends at the error's key press
  try {
    Program::TotpMenu();
    FAIL() << "the error should wait for a key";
  } catch (const Vorlane::ScriptExhaustedError&) {
  }
  const int error = console.FindRow(u"  Error: ");
  ASSERT_NE(error, -1);
  EXPECT_EQ(console.TextColor(error, u"Error:"), ConsoleColor::Red);
  EXPECT_EQ(console.Row(error + 2), u"  Press any key to return...");
  // The error has a blank row above it, and its prompt sits two rows below it.
  EXPECT_EQ(console.Row(error - 1), u"");

  // Given the key, the screen is drawn again and keeps working.
  Vorlane::ScriptedPlatform local(80, 25);
  // V fails again, 'x' dismisses the error, "r1\r" reveals entry 1, and Escape leaves.
  local.console.QueueKeys(u"vxr1\r\x1b");
  EXPECT_FALSE(Program::TotpMenu());
  // Two Clears: the first draw and the redraw after the error. The failed save reports without a
  // Clear of its own.
  EXPECT_EQ(local.console.CallCount(Vorlane::ConsoleOp::Clear), 2);
  EXPECT_EQ(local.console.FindRow(u"Error:"), -1);
  EXPECT_EQ(s_entries.size(), 2u);
  EXPECT_FALSE(Vorlane::FileExists(Program::s_vaultPath));
  // Row 6, entry 1, is White because the reveal after the error still works.
  EXPECT_TRUE(RowIsAll(local.console, 6, ConsoleColor::White));
}

}  // namespace
