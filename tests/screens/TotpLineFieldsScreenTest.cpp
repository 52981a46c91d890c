/*
 * Tests the settings menu that switches five optional fields of a TOTP code line on and off and
 * shows a summary of the resulting layout. SetUp opens an in-memory vault and TearDown resets the
 * application state, so each test starts from the default flags, where only Progress Bar is on. A
 * test queues keys on the scripted console of a HookedPlatform and runs TotpScreenSettingsMenu
 * until Escape or Left Arrow returns. It then reads rows, badges, colours and the selection. Some
 * tests hook beforeRead to see the screen between two key reads, which shows partial redraws and
 * what waits on screen after a failed save.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "kit/ScriptedConsole.h"
#include "screens/ScreenTestSupport.h"
#include "screens/TotpLineFieldsScreen.h"
#include "vault/AppState.h"
#include "vault/VaultTestSupport.h"

namespace {

using namespace Program;
using ScreenTest::Badge;
using ScreenTest::HookedPlatform;
using ScreenTest::IsSelected;
using ScreenTest::RowOf;
using Vorlane::ConsoleColor;
using Vorlane::ConsoleOp;
using Vorlane::ScriptedConsole;
namespace Key = Vorlane::ConsoleKey;

// The labels in on-screen order; index i names the flag at kFlags[i].
const std::vector<std::u16string> kLabels = {u"Issuer", u"Account", u"Countdown", u"Progress Bar", u"Note"};
// Pointers to the global flags behind each label, in the same order, so a test can set or read a
// flag by its index.
bool* const kFlags[] = {&s_showIssuer, &s_showAccount, &s_showCountdown, &s_showProgressBar, &s_showNote};

class TotpLineFieldsScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { ScreenTest::OpenVaultInMemory(); }
  void TearDown() override { VaultTest::ResetAppState(); }
};

TEST_F(TotpLineFieldsScreenTest, SummaryNamesTheShownFieldsInOrder) {
  struct Case {
    std::vector<bool> flags;
    std::u16string summary;
  };
  const std::vector<Case> cases = {
      {{false, false, false, true, false}, u"Name  |  TOTP  |  Bar"},
      {{true, true, true, true, true}, u"Name  |  TOTP  |  Issuer  |  Account  |  Countdown  |  Bar  |  Note"},
      {{false, false, false, false, false}, u"Name  |  TOTP"},
      {{false, true, false, false, true}, u"Name  |  TOTP  |  Account  |  Note"},
  };
  for (const Case& c : cases) {
    // Each case sets all five flags, so nothing carries over from the previous case. For example
    // {false, true, false, false, true} gives "Name | TOTP | Account | Note", and Progress Bar is
    // summarised as "Bar".
    for (std::size_t i = 0; i < 5; ++i) *kFlags[i] = c.flags[i];
    EXPECT_EQ(TotpScreenFieldsSummary(), c.summary);
  }
}

TEST_F(TotpLineFieldsScreenTest, FirstDrawShowsSummaryItemsAndFooter) {
  HookedPlatform platform(80, 30);
  auto& console = platform.console;
  // Escape is the only key, so the menu draws once and returns on the first read, and the console
  // still holds that first draw.
  console.QueueKey(Key::Escape);

  TotpScreenSettingsMenu();

  EXPECT_NE(console.Row(2).find(u"SETTINGS  /  TOTP SCREEN"), std::u16string::npos);
  EXPECT_EQ(console.Row(5), u"  Name and TOTP are always visible.");
  EXPECT_EQ(console.TextColor(5, u"Name and TOTP"), ConsoleColor::DarkGray);
  EXPECT_EQ(console.Row(6), u"  Current layout: Name  |  TOTP  |  Bar");
  EXPECT_EQ(console.TextColor(6, u"Current layout: "), ConsoleColor::Gray);  // the default colour
  // The label cell carries the console's default attribute, not just a Gray set on purpose.
  EXPECT_EQ(console.Model().At(2, 6).Attribute, Vorlane::kDefaultAttribute);
  EXPECT_EQ(console.TextColor(6, u"Name  |  TOTP  |  Bar"), ConsoleColor::Gray);
  EXPECT_EQ(console.Row(7), u"");
  EXPECT_EQ(console.Row(8), u"");
  EXPECT_EQ(console.Row(9), u"  OPTIONAL FIELDS  -------");
  for (std::size_t i = 0; i < kLabels.size(); ++i) {
    // Items follow the header on row 9 one per row, so Note lands on row 14. Only Progress Bar
    // (index 3) starts ON, and the first item is the one selected.
    EXPECT_EQ(RowOf(console, kLabels[i]), 10 + static_cast<int>(i));
    EXPECT_EQ(Badge(console, kLabels[i]), i == 3 ? u"[ ON ]" : u"[OFF ]");
    EXPECT_EQ(IsSelected(console, kLabels[i]), i == 0);
  }
  EXPECT_EQ(console.Row(15), u"");
  EXPECT_EQ(console.Row(17), u"  Up/Down Navigate    Enter / Space Toggle    Esc / Left Back");
}

TEST_F(TotpLineFieldsScreenTest, UpAndDownWrapAround) {
  struct Case {
    std::vector<int> keys;
    int selected;
  };
  // The selection wraps at both ends: Up from Issuer reaches Note (4), and five Downs come back to
  // Issuer (0). Left Arrow, queued after each case's keys, leaves the menu.
  for (const Case& c : {Case{{Key::UpArrow}, 4}, Case{{Key::UpArrow, Key::DownArrow}, 0},
                        Case{{Key::DownArrow, Key::DownArrow, Key::UpArrow}, 1},
                        Case{std::vector<int>(5, Key::DownArrow), 0}}) {
    HookedPlatform platform(80, 30);
    auto& console = platform.console;
    for (int key : c.keys) console.QueueKey(key);
    console.QueueKey(Key::LeftArrow);

    TotpScreenSettingsMenu();

    for (int i = 0; i < 5; ++i) EXPECT_EQ(IsSelected(console, kLabels[static_cast<std::size_t>(i)]), i == c.selected);
    // A single Clear shows that moving the selection never redraws the whole screen.
    EXPECT_EQ(console.CallCount(ConsoleOp::Clear), 1);
  }
}

// Marks every row at column 78 before the key under test and answers the
// rows that lost the mark while it was handled.
std::set<int> RowsRedrawnBy(const std::vector<int>& keys, int keyUnderTest) {
  HookedPlatform platform(80, 30);
  auto& console = platform.console;
  std::set<int> redrawn;
  // The read number counts from 0, so keyUnderTest 0 is the first queued key. The check at
  // keyUnderTest + 1 runs when the next key, or the final Escape, is about to be read.
  console.beforeRead = [&](int read) {
    if (read == keyUnderTest) {
      for (int r = 0; r < 30; ++r) {
        std::u16string text = console.FullRow(r);
        // Index 78 exists because FullRow gives the full 80-column row, padded with spaces.
        text[78] = u'#';
        console.WriteRowCharacters(r, text);
      }
    } else if (read == keyUnderTest + 1) {
      for (int r = 0; r < 30; ++r)
        if (console.FullRow(r)[78] != u'#') redrawn.insert(r);
    }
  };
  for (int key : keys) console.QueueKey(key);
  console.QueueKey(Key::Escape);
  TotpScreenSettingsMenu();
  return redrawn;
}

TEST_F(TotpLineFieldsScreenTest, OnlyTheAffectedRowsAreRedrawn) {
  ScreenTest::SaveCounter saves;
  // Down from Issuer rewrites rows 10 and 11, the old and new selection. Up wraps to Note, so rows
  // 10 and 14 are rewritten.
  EXPECT_EQ(RowsRedrawnBy({Key::DownArrow}, 0), (std::set<int>{10, 11}));
  EXPECT_EQ(RowsRedrawnBy({Key::UpArrow}, 0), (std::set<int>{10, 14}));
  // A toggle rewrites its own row and the summary.
  EXPECT_EQ(RowsRedrawnBy({Key::DownArrow, Key::Enter}, 1), (std::set<int>{6, 11}));
}

TEST_F(TotpLineFieldsScreenTest, TogglesChangeFlagsAndSaveOnlyWithAutomaticSave) {
  // The test runs once with automatic save on and once with it off. Each pass reopens the vault,
  // so the flags start from their defaults again.
  for (const bool automaticSave : {true, false}) {
    ScreenTest::OpenVaultInMemory();
    s_automaticSave = automaticSave;
    ScreenTest::SaveCounter saves;
    HookedPlatform platform(80, 30);
    auto& console = platform.console;
    // Every item once, with each of the three keys that act.
    const int acts[] = {Key::Enter, Key::Spacebar, Key::RightArrow, Key::Enter, Key::Spacebar};
    for (int i = 0; i < 5; ++i) {
      console.QueueKey(acts[i]);
      console.QueueKey(Key::DownArrow);
    }
    console.QueueKey(Key::Escape);

    TotpScreenSettingsMenu();

    // With automatic save on, each of the five toggles saves once; with it off, no toggle saves.
    EXPECT_EQ(saves.Count(), automaticSave ? 5 : 0);
    EXPECT_TRUE(s_showIssuer);
    EXPECT_TRUE(s_showAccount);
    EXPECT_TRUE(s_showCountdown);
    EXPECT_FALSE(s_showProgressBar);
    EXPECT_TRUE(s_showNote);
    EXPECT_EQ(console.Row(6), u"  Current layout: Name  |  TOTP  |  Issuer  |  Account  |  Countdown  |  Note");
    EXPECT_EQ(Badge(console, u"Progress Bar"), u"[OFF ]");
    EXPECT_EQ(Badge(console, u"Note"), u"[ ON ]");
    EXPECT_EQ(console.CallCount(ConsoleOp::Clear), 1);
  }
}

TEST_F(TotpLineFieldsScreenTest, NoteOnUpdatesTheSummaryAtOnce) {
  ScreenTest::SaveCounter saves;
  HookedPlatform platform(80, 30);
  auto& console = platform.console;
  std::u16string summaryAfterToggle;
  console.beforeRead = [&](int read) {
    // Up is read 0 and wraps to Note, Enter is read 1 and toggles it, and read 2 is the Escape.
    // Row 6 is therefore captured right after the toggle was handled.
    if (read == 2) summaryAfterToggle = console.Row(6);
  };
  console.QueueKey(Key::UpArrow);
  console.QueueKey(Key::Enter);
  console.QueueKey(Key::Escape);

  TotpScreenSettingsMenu();

  EXPECT_EQ(summaryAfterToggle, u"  Current layout: Name  |  TOTP  |  Bar  |  Note");
  EXPECT_TRUE(IsSelected(console, u"Note"));
  EXPECT_EQ(saves.Count(), 1);
}

TEST_F(TotpLineFieldsScreenTest, AFailedSaveIsReportedAndTheScreenStaysUsable) {
  // The counter is given an error text, so each save reports that text as a failure.
  ScreenTest::SaveCounter saves(u"No space left on device.");
  HookedPlatform platform(80, 30);
  auto& console = platform.console;
  std::u16string whileWaiting;
  console.beforeRead = [&](int read) {
    // Read 1 is the key awaited after the first failed save (Enter was read 0), so the buffer
    // shows the error below the footer.
    if (read == 1) whileWaiting = console.BufferText();
  };
  console.QueueKey(Key::Enter);
  // Each 'x' answers one "Press any key" pause that follows a failed save.
  console.QueueKey(u'x', u'x');
  console.QueueKey(Key::DownArrow);
  console.QueueKey(Key::Enter);
  console.QueueKey(u'x', u'x');
  console.QueueKey(Key::Escape);

  ASSERT_NO_THROW(TotpScreenSettingsMenu());

  const std::size_t errorAt = whileWaiting.find(u"  Error: No space left on device.");
  ASSERT_NE(errorAt, std::u16string::npos);
  EXPECT_GT(errorAt, whileWaiting.find(u"Esc / Left Back"));
  EXPECT_NE(whileWaiting.find(u"  Press any key to return..."), std::u16string::npos);
  EXPECT_EQ(saves.Count(), 2);
  // The toggles stay in effect even though both saves failed, and the error row is gone once the
  // menu returns.
  EXPECT_TRUE(s_showIssuer);
  EXPECT_TRUE(s_showAccount);
  EXPECT_EQ(console.FindRow(u"  Error: "), -1);
  EXPECT_TRUE(IsSelected(console, u"Account"));
  EXPECT_EQ(console.Row(6), u"  Current layout: Name  |  TOTP  |  Issuer  |  Account  |  Bar");
}

}  // namespace
