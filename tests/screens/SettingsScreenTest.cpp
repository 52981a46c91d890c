/*
 * Drives SettingsMenu through a HookedPlatform whose scripted console feeds queued keys, and every
 * test ends its queue with Escape or Left so the menu returns. The beforeRead hook lets a test
 * read the buffer between two keys. The switches live in Program globals such as s_hideCodes and
 * s_automaticSave; the fixture resets them around each test, and cases inside a loop reset them
 * with OpenVaultInMemory. Saves are counted by SaveCounter or caught by a
 * ScopedVaultSaverForTesting lambda, except where a test writes a real encrypted file or a
 * per-user location list in a temporary folder and reads it back.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <string>
#include <vector>

#include "access/RememberedVaultState.h"
#include "kit/ScriptedConsole.h"
#include "kit/Seams.h"
#include "platform/FileSystem.h"
#include "platform/GuardedSave.h"
#include "screens/ScreenTestSupport.h"
#include "screens/SettingsScreen.h"
#include "support/EntryBuilder.h"
#include "support/SaveBlocker.h"
#include "platform/Utf16.h"
#include "support/TempFolder.h"
#include "vault/AppState.h"
#include "vault/EncryptionEngine.h"
#include "vault/VaultContents.h"
#include "vault/VaultFile.h"
#include "vault/VaultTestSupport.h"

namespace {

using TestSupport::TestEntry;

using namespace Program;
using ScreenTest::Badge;
using ScreenTest::HookedPlatform;
using ScreenTest::IsSelected;
using ScreenTest::RowOf;
using Vorlane::ConsoleColor;
using Vorlane::ConsoleOp;
using Vorlane::ScriptedConsole;
namespace Key = Vorlane::ConsoleKey;

// The nine items in screen order; an item's index is also the number of Down presses from the
// first item, so the case tables pass it as their downs count.
const std::vector<std::u16string> kLabels = {
    u"Hide TOTP Behind Asterisks", u"Enable Keyfile", u"Remember Vault Location",
    u"Automatic Vault Save",       u"TOTP Expiration Sound", u"TOTP Screen",
    u"Import",                     u"Export",         u"Clear Vault"};

// The menu opens with the first item selected (checked in DrawsEveryRowBadgeAndFooter), so for any
// count below 9, count Downs leave item count selected.
void QueueDowns(ScriptedConsole& console, int count) {
  for (int i = 0; i < count; ++i) console.QueueKey(Key::DownArrow);
}

class SettingsScreenTest : public ::testing::Test {
 protected:
  // Each test begins with an unlocked vault in memory and default switches; TearDown resets the
  // globals so a switch one test changed does not carry into the next.
  void SetUp() override { ScreenTest::OpenVaultInMemory(); }
  void TearDown() override { VaultTest::ResetAppState(); }
};

TEST_F(SettingsScreenTest, DrawsEveryRowBadgeAndFooter) {
  // With ON and OFF alternating down the five switches, a badge drawn on a neighbour's row would
  // not match.
  s_hideCodes = true;
  s_keyfileEnabled = false;
  s_rememberVaultLocation = true;
  s_automaticSave = false;
  s_expirationSound = true;
  // Forty rows leave room for every section, item and the footer.
  HookedPlatform platform(80, 40);
  auto& console = platform.console;
  console.QueueKey(Key::Escape);

  SettingsMenu();

  EXPECT_EQ(console.Row(1).find(u"VORLANE") != std::u16string::npos, true);
  EXPECT_NE(console.Row(2).find(u"SETTINGS"), std::u16string::npos);
  const int description = console.FindRow(u"  Configure vault behavior, security, and display preferences.");
  // VORLANE is on row 1, SETTINGS on row 2, and the description is pinned at row 5.
  ASSERT_EQ(description, 5);
  EXPECT_EQ(console.TextColor(description, u"Configure"), ConsoleColor::DarkGray);

  // Each section title sits right above its first item, in item order.
  const std::vector<std::pair<std::u16string, std::u16string>> sections = {
      {u"  SECURITY", kLabels[0]}, {u"  VAULT", kLabels[2]}, {u"  SOUND", kLabels[4]},
      {u"  DISPLAY", kLabels[5]},  {u"  DATA", kLabels[6]}};
  for (const auto& [section, firstItem] : sections) {
    // A section heading row is its title followed by a rule that starts with two dashes.
    const int row = console.FindRow(section + u"  --");
    ASSERT_GE(row, 0) << Vorlane::Utf16ToUtf8(section);
    EXPECT_EQ(RowOf(console, firstItem), row + 1);
  }
  // Rows must rise strictly in kLabels order, starting below the description.
  int previous = description;
  for (const std::u16string& label : kLabels) {
    const int row = RowOf(console, label);
    ASSERT_GT(row, previous) << Vorlane::Utf16ToUtf8(label);
    previous = row;
  }
  // Enable Keyfile sits directly under Hide TOTP. Clear Vault two rows below Import leaves room
  // only for Export, so no heading stands before Clear Vault.
  EXPECT_EQ(RowOf(console, kLabels[1]), RowOf(console, kLabels[0]) + 1);
  EXPECT_EQ(RowOf(console, kLabels[8]), RowOf(console, kLabels[6]) + 2);

  // The five switches show ON or OFF as set above, the three items that open screens show an
  // arrow, and Clear Vault shows an exclamation mark.
  const std::vector<std::u16string> badges = {u"[ ON ]", u"[OFF ]", u"[ ON ]", u"[OFF ]", u"[ ON ]",
                                              u"[ >  ]", u"[ >  ]", u"[ >  ]", u"[ !  ]"};
  for (std::size_t i = 0; i < kLabels.size(); ++i) EXPECT_EQ(Badge(console, kLabels[i]), badges[i]) << i;

  EXPECT_TRUE(IsSelected(console, kLabels[0]));
  for (std::size_t i = 1; i < kLabels.size(); ++i) EXPECT_FALSE(IsSelected(console, kLabels[i])) << i;
  // The selected label is white, the others gray, and Clear Vault is red even when it is not
  // selected.
  EXPECT_EQ(console.TextColor(RowOf(console, kLabels[0]), kLabels[0]), ConsoleColor::White);
  EXPECT_EQ(console.TextColor(RowOf(console, kLabels[7]), kLabels[7]), ConsoleColor::Gray);
  EXPECT_EQ(console.TextColor(RowOf(console, kLabels[8]), kLabels[8]), ConsoleColor::Red);

  const int hints = console.FindRow(u"  Up/Down Navigate    Enter / Right Select    Esc / Left Back");
  // The footer is a blank row, a 58-dash rule, the key hints, then another rule.
  ASSERT_GT(hints, RowOf(console, kLabels[8]) + 2);
  EXPECT_EQ(console.Row(hints - 2), u"");
  EXPECT_EQ(console.Row(hints - 1), u"  " + std::u16string(58, u'-'));
  EXPECT_EQ(console.Row(hints + 1), u"  " + std::u16string(58, u'-'));
}

// An item row exactly as wide as the window stays on its row: the next
// item follows on the row below, with no blank row between them.
TEST_F(SettingsScreenTest, ItemsAsWideAsTheWindowFollowOneAnother) {
  // An item row is 4 marker columns, 34 label columns and a 6-column badge, 44 in all, so at width
  // 44 it fills the row exactly; a cursor wrap after the last column would push the next item a
  // row down. Widths 45 and 80 leave spare columns for comparison.
  for (const int width : {44, 45, 80}) {
    SCOPED_TRACE(testing::Message() << width << " columns");
    HookedPlatform platform(width, 40);
    auto& console = platform.console;
    console.QueueKey(Key::Escape);
    SettingsMenu();
    // Each pair lies inside one section, where no heading row separates the two items.
    EXPECT_EQ(RowOf(console, kLabels[1]), RowOf(console, kLabels[0]) + 1);
    EXPECT_EQ(RowOf(console, kLabels[3]), RowOf(console, kLabels[2]) + 1);
    EXPECT_EQ(RowOf(console, kLabels[7]), RowOf(console, kLabels[6]) + 1);
  }
}

TEST_F(SettingsScreenTest, UpAndDownWrapAround) {
  struct Case {
    const char* name;
    std::vector<int> keys;
    int selected;
  };
  // With nine items, Up from item 0 lands on 8, Down from 8 lands on 0, and nine Downs come back
  // to 0.
  const std::vector<Case> cases = {
      {"up from the first", {Key::UpArrow}, 8},
      {"down from the last", {Key::UpArrow, Key::DownArrow}, 0},
      {"down twice", {Key::DownArrow, Key::DownArrow}, 2},
      {"nine downs come round", std::vector<int>(9, Key::DownArrow), 0},
  };
  for (const Case& c : cases) {
    HookedPlatform platform(80, 40);
    auto& console = platform.console;
    for (int key : c.keys) console.QueueKey(key);
    console.QueueKey(Key::Escape);

    SettingsMenu();

    for (int i = 0; i < 9; ++i)
      EXPECT_EQ(IsSelected(console, kLabels[static_cast<std::size_t>(i)]), i == c.selected) << c.name << " " << i;
    // Moving the selection never clears the whole screen; the one clear is the first draw.
    EXPECT_EQ(console.CallCount(ConsoleOp::Clear), 1) << c.name;
  }
}

// Marks every row at column 78 before a key; a row that loses its mark was
// blanked and written again while that key was handled.
std::set<int> RowsRedrawnBy(const std::vector<int>& keys, int keyUnderTest) {
  // Built inside the helper so each call starts with a fresh buffer and a fresh read count.
  HookedPlatform platform(80, 40);
  auto& console = platform.console;
  std::set<int> redrawn;
  const int rows = 40;
  // The hook runs before each read, so read keyUnderTest comes before that key is handled and read
  // keyUnderTest + 1 comes after. Column 78 lies past every item's text on an 80-column screen, so
  // only a rewrite of the row removes the mark.
  console.beforeRead = [&](int read) {
    if (read == keyUnderTest) {
      for (int r = 0; r < rows; ++r) {
        std::u16string text = console.FullRow(r);
        text[78] = u'#';
        console.WriteRowCharacters(r, text);
      }
    } else if (read == keyUnderTest + 1) {
      for (int r = 0; r < rows; ++r)
        if (console.FullRow(r)[78] != u'#') redrawn.insert(r);
    }
  };
  for (int key : keys) console.QueueKey(key);
  // The trailing Escape gives a read at keyUnderTest + 1 even when the key under test is the last
  // one, so the check always runs.
  console.QueueKey(Key::Escape);
  SettingsMenu();
  return redrawn;
}

TEST_F(SettingsScreenTest, MovingRedrawsOnlyTheTwoAffectedRows) {
  // A plain run finds the row numbers of the first, second and last items for the expected sets.
  HookedPlatform reference(80, 40);
  reference.console.QueueKey(Key::Escape);
  SettingsMenu();
  const int first = RowOf(reference.console, kLabels[0]);
  const int second = RowOf(reference.console, kLabels[1]);
  const int last = RowOf(reference.console, kLabels[8]);

  // Down from the first item rewrites the old and the new selection, and Up from it wraps to the
  // last item. The third case tests the second key, Down from the last item, wrapping back to the
  // first.
  EXPECT_EQ(RowsRedrawnBy({Key::DownArrow}, 0), (std::set<int>{first, second}));
  EXPECT_EQ(RowsRedrawnBy({Key::UpArrow}, 0), (std::set<int>{first, last}));
  EXPECT_EQ(RowsRedrawnBy({Key::UpArrow, Key::DownArrow}, 1), (std::set<int>{first, last}));
}

TEST_F(SettingsScreenTest, SwitchesToggleAndSaveAsTheirRulesSay) {
  struct Case {
    const char* name;
    int downs;
    int key;
    bool automaticSave;
    int saves;
  };
  // Enter, Spacebar and Right all toggle. A switch saves only while automatic save is on, but
  // toggling automatic save itself saves in both directions, so turning it off is stored as well.
  const std::vector<Case> cases = {
      {"hide, automatic save on", 0, Key::Enter, true, 1},
      {"hide, automatic save off", 0, Key::Spacebar, false, 0},
      {"sound, automatic save on", 4, Key::RightArrow, true, 1},
      {"sound, automatic save off", 4, Key::Enter, false, 0},
      {"automatic save switched off", 3, Key::Spacebar, true, 1},
      {"automatic save switched on", 3, Key::RightArrow, false, 1},
  };
  for (const Case& c : cases) {
    // Defaults are set again per case because the fixture's SetUp runs once per test; hide and
    // sound start OFF, and automatic save takes the case's value.
    ScreenTest::OpenVaultInMemory();
    s_automaticSave = c.automaticSave;
    ScreenTest::SaveCounter saves;
    HookedPlatform platform(80, 40);
    auto& console = platform.console;
    QueueDowns(console, c.downs);
    console.QueueKey(c.key);
    console.QueueKey(Key::Escape);

    SettingsMenu();

    // Only the toggled item changes: downs 4 expects sound true and hide false, and automatic save
    // keeps the case value unless downs is 3.
    const bool hide = c.downs == 0, sound = c.downs == 4, automatic = c.downs == 3;
    EXPECT_EQ(s_hideCodes, hide) << c.name;
    EXPECT_EQ(s_expirationSound, sound) << c.name;
    EXPECT_EQ(s_automaticSave, automatic ? !c.automaticSave : c.automaticSave) << c.name;
    EXPECT_EQ(saves.Count(), c.saves) << c.name;
    const std::u16string& label = kLabels[static_cast<std::size_t>(c.downs)];
    // Hide and sound start OFF, so after one toggle their badge reads ON; the automatic save badge
    // shows the inverse of its starting value.
    const bool nowOn = automatic ? !c.automaticSave : true;
    EXPECT_EQ(Badge(console, label), nowOn ? u"[ ON ]" : u"[OFF ]") << c.name;
    EXPECT_TRUE(IsSelected(console, label)) << c.name;
    EXPECT_EQ(console.CallCount(ConsoleOp::Clear), 1) << c.name;
  }
}

TEST_F(SettingsScreenTest, TheSaveAfterASwitchStoresTheNewValue) {
  // The flag starts true and stays true if no save runs, so the check fails both when no save runs
  // and when the save runs before the switch flips.
  bool savedAutomatic = true;
  // The lambda reads s_automaticSave at save time, so it sees whatever value the screen set before
  // calling the save.
  Program::ScopedVaultSaverForTesting saver([&] { savedAutomatic = s_automaticSave; });
  HookedPlatform platform(80, 40);
  QueueDowns(platform.console, 3);
  platform.console.QueueKey(Key::Enter);
  platform.console.QueueKey(Key::Escape);

  SettingsMenu();

  EXPECT_FALSE(savedAutomatic);
}

TEST_F(SettingsScreenTest, AutomaticSaveOffIsWrittenToTheFileAndLaterSwitchesWait) {
  // The real save runs here, and the cheap costs keep its key derivation quick.
  EncryptionEngine::ScopedCostsForTesting cheap(VaultTest::kCheapCosts);
  TestSupport::TempFolder dir;
  const std::u16string path = dir.Child(u"work.vault");
  ScreenTest::OpenVaultInMemory(path);
  s_entries.push_back(TestEntry(u"Mail").Secret({1, 2, 3, 4, 5}).Build());
  HookedPlatform platform(80, 40);
  auto& console = platform.console;
  // Item 3 is Automatic Vault Save; three Ups from it reach item 0, Hide TOTP.
  QueueDowns(console, 3);
  console.QueueKey(Key::Enter);  // automatic save off: written
  console.QueueKey(Key::UpArrow);
  console.QueueKey(Key::UpArrow);
  console.QueueKey(Key::UpArrow);
  console.QueueKey(Key::Enter);  // hide codes on: memory only
  console.QueueKey(Key::Escape);

  SettingsMenu();

  ASSERT_TRUE(s_hideCodes);
  ASSERT_FALSE(s_automaticSave);
  const Vorlane::SecureBytes image = Vorlane::ReadRegularFile(path);
  // The file is decrypted with the vault password and then loaded into freshly reset globals, so
  // the values checked come from the file, not from memory.
  const Vorlane::SecureBytes contents = EncryptionEngine::Decrypt(image.view(), std::u16string_view(u"correct horse"), {});
  VaultTest::ResetAppState();
  LoadVaultPlaintext(contents.view());
  EXPECT_FALSE(s_automaticSave);
  // Hide was switched on after automatic save went off, so the file still holds it off; the one
  // entry shows the whole vault was written.
  EXPECT_FALSE(s_hideCodes);
  EXPECT_EQ(s_entries.size(), 1u);
}

TEST_F(SettingsScreenTest, RememberVaultLocationRewritesOnlyThePerUserList) {
  TestSupport::TempFolder dir;
  s_settingsDirectory = dir.Child(u"Vorlane");
  s_vaultLocationFile = Vorlane::CombinePath(s_settingsDirectory, u"vault-location.cfg");
  const std::u16string other = dir.Child(u"other.vault");
  // The list starts with this vault listed ahead of another path.
  WriteRememberedVaultPaths({s_vaultPath, other});
  ScreenTest::SaveCounter saves;

  // Remembering starts ON, so the first Enter turns it OFF and the second turns it back ON, each
  // on a fresh platform.
  for (const bool expectOn : {false, true}) {
    HookedPlatform platform(80, 40);
    auto& console = platform.console;
    QueueDowns(console, 2);
    console.QueueKey(Key::Enter);
    console.QueueKey(Key::Escape);

    SettingsMenu();

    EXPECT_EQ(s_rememberVaultLocation, expectOn);
    EXPECT_EQ(Badge(console, kLabels[2]), expectOn ? u"[ ON ]" : u"[OFF ]");
    // Turning it off removes only this vault's path, giving {other}; turning it on appends the
    // path after what remains, giving {other, s_vaultPath}.
    const std::vector<std::u16string> expected =
        expectOn ? std::vector<std::u16string>{other, s_vaultPath} : std::vector<std::u16string>{other};
    EXPECT_EQ(ReadRememberedVaultPaths(), expected);
  }
  // The switch writes the location list only and never saves the vault.
  EXPECT_EQ(saves.Count(), 0);
}

// After a failed update of the list the switch shows what the list holds,
// not what was asked of it: still ON while the list has the vault, OFF
// while it has not, and OFF when the list cannot be read at all.
TEST_F(SettingsScreenTest, RememberShowsWhatTheListHoldsAfterAFailedUpdate) {
  TestSupport::TempFolder dir;
  s_settingsDirectory = dir.Child(u"Vorlane");
  s_vaultLocationFile = Vorlane::CombinePath(s_settingsDirectory, u"vault-location.cfg");
  const std::u16string other = dir.Child(u"other.vault");
  // While blocked, the blocker makes writes to the list file fail.
  const TestSupport::SaveBlocker blocker(Vorlane::Utf16ToUtf8(s_vaultLocationFile));
  for (const bool listed : {true, false}) {
    SCOPED_TRACE(listed);
    WriteRememberedVaultPaths(listed ? std::vector<std::u16string>{other, s_vaultPath}
                                     : std::vector<std::u16string>{other});
    s_rememberVaultLocation = listed;
    blocker.Block();
    HookedPlatform platform(80, 40);
    auto& console = platform.console;
    std::u16string whileWaiting;
    // Reads 0 and 1 are the Downs, 2 is the Enter, and 3 is the key the error waits for, so the
    // buffer is caught with the error on screen.
    console.beforeRead = [&](int read) {
      if (read == 3) whileWaiting = console.BufferText();
    };
    QueueDowns(console, 2);
    console.QueueKey(Key::Enter);
    console.QueueKey(u'x', u'x');  // the key the error waits for
    console.QueueKey(Key::Escape);

    SettingsMenu();

    blocker.Unblock();
    EXPECT_NE(whileWaiting.find(u"  Error: "), std::u16string::npos);
    EXPECT_EQ(s_rememberVaultLocation, listed);
    EXPECT_EQ(Badge(console, kLabels[2]), listed ? u"[ ON ]" : u"[OFF ]");
    EXPECT_EQ(IsVaultLocationRemembered(s_vaultPath), listed);
  }

  // A list the program cannot use: the switch cannot turn ON.
  ASSERT_EQ(::chmod(Vorlane::Utf16ToUtf8(s_settingsDirectory).c_str(), 0777), 0);
  // The last loop pass left the list holding only other, so remembering starts OFF and the Enter
  // asks to turn it ON.
  s_rememberVaultLocation = false;
  HookedPlatform platform(80, 40);
  QueueDowns(platform.console, 2);
  platform.console.QueueKey(Key::Enter);
  platform.console.QueueKey(u'x', u'x');
  platform.console.QueueKey(Key::Escape);
  SettingsMenu();
  EXPECT_FALSE(s_rememberVaultLocation);
  EXPECT_EQ(Badge(platform.console, kLabels[2]), u"[OFF ]");
  ASSERT_EQ(::chmod(Vorlane::Utf16ToUtf8(s_settingsDirectory).c_str(), 0700), 0);
  // With the folder's mode restored, the list is still {other}, so the failed attempt wrote
  // nothing to it.
  EXPECT_EQ(ReadRememberedVaultPaths(), std::vector<std::u16string>{other});
}

struct FailureCase {
  const char* name;
  int downs;
  std::u16string message;
};

TEST_F(SettingsScreenTest, AFailedSaveIsReportedAndTheScreenGoesOn) {
  TestSupport::TempFolder dir;
  // A per-user folder that cannot be made: a regular file stands in its way.
  const std::u16string blocker = dir.Child(u"blocker");
  // A regular file named blocker makes any folder path beneath it impossible to create.
  Vorlane::CreateNewFile(blocker, std::vector<std::uint8_t>{1});

  const std::vector<FailureCase> cases = {
      {"hide codes, vault not unlocked", 0, u"Vault is not unlocked."},
      {"automatic save, vault not unlocked", 3, u"Vault is not unlocked."},
      {"sound, vault not unlocked", 4, u"Vault is not unlocked."},
      {"remember location, list cannot be written", 2, u""},  // the platform's own message
  };
  for (const FailureCase& c : cases) {
    ScreenTest::OpenVaultInMemory();
    s_vaultPassword.reset();  // the real save refuses at once, before any derivation
    // The settings folder lies under that regular file, so writing the location list fails.
    s_settingsDirectory = Vorlane::CombinePath(blocker, u"Vorlane");
    s_vaultLocationFile = Vorlane::CombinePath(s_settingsDirectory, u"vault-location.cfg");
    HookedPlatform platform(80, 40);
    auto& console = platform.console;
    std::u16string whileWaiting;
    int footerRow = -1;
    // Read c.downs is the Enter, so the footer row is taken before the failing action; read
    // c.downs + 1 is the key that dismisses the error, so the buffer is taken while the error
    // shows.
    console.beforeRead = [&](int read) {
      if (read == c.downs) footerRow = console.FindRow(u"  Up/Down Navigate");
      if (read == c.downs + 1) whileWaiting = console.BufferText();
    };
    QueueDowns(console, c.downs);
    console.QueueKey(Key::Enter);
    console.QueueKey(u'x', u'x');  // the key the error waits for
    // A Down after the error shows the screen still takes keys: the selection moves to the next
    // item, wrapping modulo 9.
    console.QueueKey(Key::DownArrow);
    console.QueueKey(Key::Escape);

    ASSERT_NO_THROW(SettingsMenu()) << c.name;

    // A platform message naming a long temporary folder starts a row of its own.
    const std::u16string expectedError = c.message.empty() ? u"  Error:" : u"  Error: " + c.message;
    // For the platform's own message only the prefix is checked, since its text may continue on
    // the next row.
    EXPECT_NE(whileWaiting.find(expectedError), std::u16string::npos) << c.name;
    EXPECT_NE(whileWaiting.find(u"  Press any key to return..."), std::u16string::npos) << c.name;
    // The message stands below the footer, not over the items.
    const std::size_t errorAt = whileWaiting.find(u"  Error:");
    const std::size_t footerAt = whileWaiting.find(u"Esc / Left Back");
    EXPECT_GT(errorAt, footerAt) << c.name;
    EXPECT_GE(footerRow, 0) << c.name;
    // Redrawn in full afterwards, a vault switch inverted in memory, still usable.
    EXPECT_EQ(console.CallCount(ConsoleOp::Clear), 2) << c.name;
    EXPECT_EQ(console.FindRow(u"  Error: "), -1) << c.name;
    EXPECT_TRUE(IsSelected(console, kLabels[static_cast<std::size_t>((c.downs + 1) % 9)])) << c.name;
    // The failed save does not undo a vault switch; each stays toggled from its default.
    if (c.downs == 0) { EXPECT_TRUE(s_hideCodes); }
    if (c.downs == 3) { EXPECT_FALSE(s_automaticSave); }
    if (c.downs == 4) { EXPECT_TRUE(s_expirationSound); }
    // A list that cannot be made holds no vault: the switch shows OFF.
    if (c.downs == 2) { EXPECT_FALSE(s_rememberVaultLocation); }
  }
}

TEST_F(SettingsScreenTest, TotpScreenReturnsWithTheSelectionKept) {
  HookedPlatform platform(80, 40);
  auto& console = platform.console;
  bool layoutShown = false;
  console.beforeRead = [&](int read) {
    // The five Downs are reads 0 to 4 and the Enter is read 5, so read 6 is the Escape meant for
    // the layout screen, and its title is checked while it waits.
    if (read == 6) layoutShown = console.FindRow(u"SETTINGS  /  TOTP SCREEN") >= 0;
  };
  QueueDowns(console, 5);
  console.QueueKey(Key::Enter);
  console.QueueKey(Key::Escape);  // leaves the layout screen
  console.QueueKey(Key::Escape);

  SettingsMenu();

  EXPECT_TRUE(layoutShown);
  // The three clears are the settings screen, the layout screen, and the settings redraw on
  // return.
  EXPECT_EQ(console.CallCount(ConsoleOp::Clear), 3);
  EXPECT_TRUE(IsSelected(console, u"TOTP Screen"));
  EXPECT_FALSE(IsSelected(console, kLabels[0]));
}

TEST_F(SettingsScreenTest, ClearVaultOpensItsScreenAndReturns) {
  HookedPlatform platform(80, 40);
  auto& console = platform.console;
  bool clearShown = false;
  console.beforeRead = [&](int read) {
    // Up wraps to Clear Vault and Spacebar opens it; read 2 is the key for its prompt, and the
    // in-memory vault has no entries, so the empty-vault message shows.
    if (read == 2) clearShown = console.FindRow(u"  The vault contains no TOTP entries.") >= 0;
  };
  console.QueueKey(Key::UpArrow);
  console.QueueKey(Key::Spacebar);
  console.QueueKey(u'k', u'k');  // "Press any key to return..."
  // Left, like Escape, leaves the settings screen.
  console.QueueKey(Key::LeftArrow);

  SettingsMenu();

  EXPECT_TRUE(clearShown);
  EXPECT_EQ(console.CallCount(ConsoleOp::Clear), 3);
  EXPECT_TRUE(IsSelected(console, u"Clear Vault"));
}

// Keyfile, Import and Export open screens of their own; each returns on Esc
// at its first question, after which the settings screen stands again in
// full with the same item selected.
TEST_F(SettingsScreenTest, SubScreenItemsRedrawInFullWithTheSelectionKept) {
  struct Case {
    const char* name;
    int downs;
    int key;
  };
  for (const Case& c : {Case{"keyfile", 1, Key::Enter}, Case{"import", 6, Key::Spacebar},
                        Case{"export", 7, Key::RightArrow}}) {
    ScreenTest::OpenVaultInMemory();
    ScreenTest::SaveCounter saves;
    HookedPlatform platform(80, 40);
    auto& console = platform.console;
    QueueDowns(console, c.downs);
    console.QueueKey(c.key);
    // The first Escape answers the sub-screen's first question, and the second leaves settings.
    console.QueueKey(Key::Escape);
    console.QueueKey(Key::Escape);

    SettingsMenu();

    // At most one queued key may remain unread.
    EXPECT_LE(console.PendingEvents(), 1u) << c.name;
    EXPECT_GE(console.CallCount(ConsoleOp::Clear), 2) << c.name;
    EXPECT_TRUE(IsSelected(console, kLabels[static_cast<std::size_t>(c.downs)])) << c.name;
    // Leaving at the first question changes nothing: keyfile stays off and no save is asked for.
    EXPECT_FALSE(s_keyfileEnabled) << c.name;
    EXPECT_EQ(saves.Count(), 0) << c.name;
  }
}

TEST_F(SettingsScreenTest, RowRedrawsTolerateConsoleFailures) {
  // A failing cursor call must not stop the partial row redraws for Down and Up, nor the Enter
  // that toggles Hide TOTP after them.
  for (const ConsoleOp op : {ConsoleOp::SetCursorPosition, ConsoleOp::GetCursorPosition}) {
    // Automatic save is on by default, so the toggle asks for a save, which the counter takes in
    // place of a file write.
    ScreenTest::SaveCounter saves;
    HookedPlatform platform(80, 40);
    auto& console = platform.console;
    console.FailAlways(op);
    console.QueueKey(Key::DownArrow);
    console.QueueKey(Key::UpArrow);
    console.QueueKey(Key::Enter);
    console.QueueKey(Key::Escape);

    ASSERT_NO_THROW(SettingsMenu()) << Vorlane::ConsoleOpName(op);
    EXPECT_TRUE(s_hideCodes);
    // Reset by hand for the second op, because the fixture resets only between tests.
    s_hideCodes = false;
  }
}

TEST_F(SettingsScreenTest, OtherKeysChangeNothing) {
  HookedPlatform quiet(80, 40);
  quiet.console.QueueKey(Key::Escape);
  SettingsMenu();
  // The buffer after opening the menu and leaving at once, with no other key.
  const std::u16string expected = quiet.console.BufferText();

  HookedPlatform platform(80, 40);
  auto& console = platform.console;
  // None of these keys (letters, digits, Tab, Home, Backspace) is bound to an action, so the
  // buffer, the clear count and the switches must match the quiet run.
  console.QueueKeys(u"a5");
  console.QueueKey(Key::Tab);
  console.QueueKey(Key::Home);
  console.QueueKey(Key::Backspace);
  console.QueueKey(Key::Escape);

  SettingsMenu();

  EXPECT_EQ(console.BufferText(), expected);
  EXPECT_EQ(console.CallCount(ConsoleOp::Clear), 1);
  EXPECT_FALSE(s_hideCodes);
  EXPECT_TRUE(s_automaticSave);
}

}  // namespace
