// Every screen reachable from the TOTP screen and the vault menu, with the
// window changing size after every key: narrower, wider, shorter, taller in
// turn. Whatever the window shows while the screen waits for its next key
// must be what a screen drawn at that size from the start shows after the
// same keys, cell for cell and colour for colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "access/AccessFlowSupport.h"
#include "access/CreateVault.h"
#include "access/LoadVault.h"
#include "access/Unlock.h"
#include "access/VaultMenu.h"
#include "kit/ScriptedConsole.h"
#include "platform/KeyDecoder.h"
#include "platform/Utf16.h"
#include "screens/CreditsScreen.h"
#include "screens/ScreenTestSupport.h"
#include "screens/TotpScreen.h"
#include "support/EntryBuilder.h"
#include "vault/AppState.h"

namespace {

using TestSupport::TestEntry;
using Vorlane::KeyInfo;
using Vorlane::ScriptedConsole;
namespace Key = Vorlane::ConsoleKey;

struct Size {
  int width;
  int height;
};

constexpr Size kStart{100, 30};
// One size change after each key, in this order, round and round.
constexpr std::array<Size, 4> kChanges{{{40, 30}, {140, 30}, {140, 10}, {120, 36}}};

KeyInfo Char(char16_t c) { return Vorlane::KeyForCharacter(c); }
KeyInfo Press(int key) { return KeyInfo{key, 0, 0}; }

// `count` presses of `key`, then each of `then`.
std::vector<KeyInfo> Keys(int key, int count, std::initializer_list<KeyInfo> then = {}) {
  std::vector<KeyInfo> keys(static_cast<std::size_t>(count), Press(key));
  keys.insert(keys.end(), then);
  return keys;
}

std::vector<KeyInfo> Typed(std::u16string_view text) {
  std::vector<KeyInfo> keys;
  for (const char16_t c : text) keys.push_back(Char(c));
  return keys;
}

std::vector<KeyInfo> Joined(std::initializer_list<std::vector<KeyInfo>> parts) {
  std::vector<KeyInfo> keys;
  for (const std::vector<KeyInfo>& part : parts) keys.insert(keys.end(), part.begin(), part.end());
  return keys;
}

struct SweepCase {
  const char* name;
  // Text the screen under test shows, and the screen `run` starts on does
  // not when the case has keys to reach it.
  std::u16string shows;
  std::vector<KeyInfo> reach;  // from the start of `run` to the screen under test
  std::vector<KeyInfo> steps;  // keys on that screen, each followed by a size change
  std::function<void()> run;
  // The size changes, in turn; kChanges when empty.
  std::vector<Size> sizes = {};
};

// What the screen shows: every row's text and colours, and where the
// window stands when the screen fits in it. A screen taller than its window
// leaves the window where its cursor went last, which an in-place row
// rewrite moves on purpose.
struct Shown {
  std::vector<std::u16string> rows;
  std::vector<std::vector<Vorlane::ConsoleColor>> colours;
  int windowTop = -1;
  friend bool operator==(const Shown&, const Shown&) = default;
};

class ResizeSweepTest : public AccessTest::TempFolderFlowTest {
 protected:
  // The same vault for every run: codes hidden and no progress bar, so
  // nothing on the TOTP screen depends on the virtual second; automatic
  // save on, so switches save (into the counter).
  void OpenVault() {
    ScreenTest::OpenVaultInMemory();
    for (const char16_t* name : {u"Mail", u"A name far longer than a narrow window is wide", u"Bank"}) {
      Program::s_entries.push_back(TestEntry(name).Secret({1, 2, 3, 4, 5}).Build());
    }
    Program::s_hideCodes = true;
    Program::s_showProgressBar = false;
    Program::s_automaticSave = true;
  }

  // Runs the case from a fresh vault in a window of `start`, with the first
  // `stepCount` steps and the given size changes (one before the first step
  // and one after each), until the script runs out while the screen waits.
  // `window`, when given, receives the text the window shows at the end.
  Shown RunUntilWaiting(const SweepCase& sweep, Size start, std::size_t stepCount, const std::vector<Size>& changes,
                        std::u16string* window = nullptr) {
    OpenVault();
    ScreenTest::SaveCounter saves;
    AccessTest::ScopedSettingsHome home(folder.NativePath("data"));
    Vorlane::ScriptedPlatform platform(start.width, start.height);
    ScriptedConsole& console = platform.console;
    console.SetIdlePollLimit(5);
    for (const KeyInfo& key : sweep.reach) console.QueueKey(key);
    for (std::size_t i = 0; i <= stepCount; ++i) {
      if (i > 0) console.QueueKey(sweep.steps[i - 1]);
      if (i < changes.size()) console.QueueResize(changes[i].width, changes[i].height);
    }
    EXPECT_THROW(sweep.run(), Vorlane::ScriptExhaustedError);
    Shown shown;
    const int used = console.Model().UsedRows();
    for (int row = 0; row < used; ++row) {
      shown.rows.push_back(console.Row(row));
      shown.colours.push_back(console.RowColors(row));
    }
    // Blank rows at the end are no difference.
    while (!shown.rows.empty() && shown.rows.back().empty()) {
      shown.rows.pop_back();
      shown.colours.pop_back();
    }
    if (used <= console.CurrentWindowHeight()) shown.windowTop = console.CurrentWindowTop();
    if (window != nullptr) *window = console.WindowText();
    return shown;
  }

  // Before any change of size, the keys that reach the screen under test
  // stand on it: what it shows is in view, and is not without those keys.
  void ExpectOnTheNamedScreen(const SweepCase& sweep, Size start) {
    std::u16string window;
    (void)RunUntilWaiting(sweep, start, 0, {}, &window);
    EXPECT_NE(window.find(sweep.shows), std::u16string::npos)
        << "not on the " << sweep.name << " screen:\n" << Vorlane::Utf16ToUtf8(window);
    if (sweep.reach.empty()) return;
    SweepCase unreached = sweep;
    unreached.reach.clear();
    (void)RunUntilWaiting(unreached, start, 0, {}, &window);
    EXPECT_EQ(window.find(sweep.shows), std::u16string::npos)
        << "shown without the keys that reach the " << sweep.name << " screen:\n" << Vorlane::Utf16ToUtf8(window);
  }

  void Sweep(const SweepCase& sweep) {
    ExpectOnTheNamedScreen(sweep, kStart);
    if (HasFailure()) return;
    for (std::size_t steps = 0; steps <= sweep.steps.size(); ++steps) {
      std::vector<Size> changes;
      const std::vector<Size> sizes = sweep.sizes.empty() ? std::vector<Size>(kChanges.begin(), kChanges.end())
                                                          : sweep.sizes;
      for (std::size_t i = 0; i <= steps; ++i) changes.push_back(sizes[i % sizes.size()]);
      const Size last = changes.back();
      SCOPED_TRACE(testing::Message() << sweep.name << ", after " << steps << " keys, at " << last.width << "x"
                                      << last.height);
      const Shown resized = RunUntilWaiting(sweep, kStart, steps, changes);
      const Shown fresh = RunUntilWaiting(sweep, last, steps, {});
      for (std::size_t row = 0; row < std::max(fresh.rows.size(), resized.rows.size()); ++row) {
        const auto text = [row](const Shown& shown) {
          return row < shown.rows.size() ? Vorlane::Utf16ToUtf8(shown.rows[row]) : std::string("(none)");
        };
        EXPECT_EQ(text(resized), text(fresh)) << "row " << row;
      }
      EXPECT_EQ(resized.windowTop, fresh.windowTop);
      EXPECT_TRUE(resized == fresh) << "colours differ";
    }
  }

  static void RunTotpScreen() { (void)Program::TotpMenu(); }
};

TEST_F(ResizeSweepTest, TheTotpScreen) {
  Sweep({"TOTP screen", u"Codes hidden. Press R", {}, {Char(u'x'), Char(u'x'), Char(u'x'), Char(u'x')}, RunTotpScreen});
}

// The reveal question below the menu, an answer typed and corrected in it.
TEST_F(ResizeSweepTest, TheRevealQuestion) {
  Sweep({"reveal question", u"Codes hidden. Press R", {}, {Char(u'r'), Char(u'9'), Press(Key::Backspace), Char(u'1')}, RunTotpScreen});
}

TEST_F(ResizeSweepTest, TheSettingsScreen) {
  // Switches hiding codes off, walks down, switches automatic save off.
  Sweep({"settings", u"Configure vault behavior",
         {Char(u's')},
         {Press(Key::Enter), Press(Key::DownArrow), Press(Key::DownArrow), Press(Key::DownArrow), Press(Key::Enter),
          Press(Key::UpArrow)},
         RunTotpScreen});
}

TEST_F(ResizeSweepTest, TheLayoutScreen) {
  // Every field on, one after another: the summary outgrows a narrow row.
  Sweep({"TOTP-line layout", u"Current layout:",
         {Char(u's'), Press(Key::DownArrow), Press(Key::DownArrow), Press(Key::DownArrow), Press(Key::DownArrow),
          Press(Key::DownArrow), Press(Key::Enter)},
         {Press(Key::Enter), Press(Key::DownArrow), Press(Key::Enter), Press(Key::DownArrow), Press(Key::Enter),
          Press(Key::DownArrow), Press(Key::DownArrow), Press(Key::Enter)},
         RunTotpScreen});
}

TEST_F(ResizeSweepTest, TheEntryListUnderItsPrompt) {
  Sweep({"entry list", u"Modify which entry", {Char(u'2')}, {Char(u'1'), Press(Key::Backspace), Char(u'3')}, RunTotpScreen});
}

// Each answer given, a correction among them, stays in place across sizes.
TEST_F(ResizeSweepTest, TheAddEntryForm) {
  Sweep({"add entry", u"Display name *:",
         {Char(u'1')},
         {Char(u'M'), Char(u'a'), Press(Key::Backspace), Char(u'x'), Char(u'\r'), Char(u'G'), Char(u'\r'),
          Char(u'\r'), Char(u'J'), Char(u'B'), Char(u'S'), Char(u'W'), Char(u'Y'), Char(u'3'), Char(u'\r'),
          Char(u'4'), Char(u'\r')},
         RunTotpScreen});
}

TEST_F(ResizeSweepTest, TheModifyEntryForm) {
  Sweep({"modify entry", u"ENTER keeps the current value.",
         {Char(u'2'), Char(u'2'), Char(u'\r')},
         {Char(u'N'), Char(u'\r'), Char(u'\r'), Char(u'q'), Char(u'\r')},
         RunTotpScreen});
}

TEST_F(ResizeSweepTest, TheDeleteQuestion) {
  Sweep({"delete question", u"Delete 'A name far longer", {Char(u'3'), Char(u'2'), Char(u'\r')}, {}, RunTotpScreen});
}

TEST_F(ResizeSweepTest, TheVaultMenu) {
  Sweep({"vault menu", u"[1]  Create New Vault",
         {},
         {Char(u'x'), Char(u'9'), Char(u'x'), Char(u'x')},
         [] {
           const auto no = [] { return false; };
           Program::VaultSelectorLoop(Program::VaultMenuFlows{no, no, no, no, no});
         }});
}

TEST_F(ResizeSweepTest, TheCreateVaultForm) {
  Sweep({"create vault", u"Vault name [totp.vault]:",
         {},
         {Char(u'w'), Char(u'x'), Press(Key::Backspace), Char(u'\r'), Char(u'/'), Char(u't')},
         [] { (void)Program::CreateNewVaultFlow(); }});
}

// The master password page: asterisks, a correction and the meter.
TEST_F(ResizeSweepTest, TheCreateVaultPasswordPage) {
  Sweep({"create vault password", u"Master password:",
         {Char(u'w'), Char(u'\r'), Char(u'\r'), Char(u'n')},
         {Char(u'A'), Char(u'b'), Char(u'1'), Press(Key::Backspace), Char(u'!')},
         [] { (void)Program::CreateNewVaultFlow(); }});
}

// The password accepted, its confirmation typed below the field.
TEST_F(ResizeSweepTest, TheCreateVaultConfirmation) {
  Sweep({"create vault confirmation", u"Confirm password:",
         Joined({{Char(u'w'), Char(u'\r'), Char(u'\r'), Char(u'n')}, Typed(u"Correct-Horse-42\r")}),
         {Char(u'C'), Char(u'o'), Press(Key::Backspace), Char(u'x')},
         [] { (void)Program::CreateNewVaultFlow(); }});
}

TEST_F(ResizeSweepTest, TheLoadVaultForm) {
  Sweep({"load vault", u"Selection / Path:", {}, {Char(u'/'), Char(u'a'), Press(Key::Backspace)}, [] { (void)Program::ChooseVaultToLoad(); }});
}

TEST_F(ResizeSweepTest, TheUnlockForm) {
  Sweep({"unlock", u"UNLOCK VAULT", {}, {Char(u'p'), Char(u'q'), Press(Key::Backspace)}, [this] {
           Program::s_vaultPath = folder.Path("work.vault");
           (void)Program::UnlockExistingVault();
         }});
}

// Any key ends the credits, so each size change is tried on its own.
TEST_F(ResizeSweepTest, TheCreditsOnceSettled) {
  const SweepCase credits{"credits", u"Created by", {}, {}, [] { Program::ShowCredits(); }};
  ExpectOnTheNamedScreen(credits, kStart);
  for (const Size size : kChanges) {
    SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
    EXPECT_TRUE(RunUntilWaiting(credits, kStart, 0, {size}) == RunUntilWaiting(credits, size, 0, {}));
  }
}

// The popups over the settings screen, each reached through those before
// it, which stay in view beneath it as they were left. A popup is centred
// in the window where it stands, and where a screen taller than its window
// leaves the window depends on the way its cursor went, not only on the
// size; so the sizes here are ones the settings screen fits in.
const std::vector<Size> kPopupSizes{{50, 40}, {140, 40}, {140, 34}, {120, 44}};
const std::vector<KeyInfo> kToExport = Joined({{Char(u's')}, Keys(Key::DownArrow, 7, {Press(Key::Enter)})});
const std::vector<KeyInfo> kToImport = Joined({{Char(u's')}, Keys(Key::DownArrow, 6, {Press(Key::Enter)})});

TEST_F(ResizeSweepTest, TheSelectionPopup) {
  Sweep({"export format", u"Choose the Aegis-compatible JSON export format.",
         Joined({kToExport, {Press(Key::Enter)}}),
         {Press(Key::DownArrow), Press(Key::UpArrow), Press(Key::DownArrow)},
         RunTotpScreen, kPopupSizes});
}

// Narrower than the list, which is cut at the window's edge.
TEST_F(ResizeSweepTest, TheSelectionPopupInNarrowWindows) {
  Sweep({"export format", u"Choose the Aegis-compatible",
         Joined({kToExport, {Press(Key::Enter)}}),
         {Press(Key::DownArrow), Press(Key::UpArrow), Press(Key::DownArrow)},
         RunTotpScreen, {{45, 60}, {20, 60}, {60, 60}, {40, 60}}});
}

TEST_F(ResizeSweepTest, TheTextPopupWithAHint) {
  Sweep({"plaintext export path", u"Output file [work-aegis.json]:",
         Joined({kToExport, {Press(Key::Enter), Press(Key::Enter)}}),
         {Char(u'a'), Char(u'b'), Press(Key::Backspace), Char(u'c')},
         RunTotpScreen, kPopupSizes});
}

TEST_F(ResizeSweepTest, TheMessagePopupOverTheTextPopup) {
  Sweep({"missing import file", u"Aegis import file does not exist.", Joined({kToImport, {Press(Key::Enter)}, Typed(u"nowhere.json\r")}), {}, RunTotpScreen,
         kPopupSizes});
}

// An import error waits for a key as a notice over the settings screen and
// the popup closed on it: at a new size it is drawn whole again over them,
// as it would be drawn at that size from the start, in narrow windows too.
TEST_F(ResizeSweepTest, TheImportErrorNotice) {
  folder.Write("bad.json", "{\"db\": [[[");
  for (const std::vector<Size>& sizes : {kPopupSizes, std::vector<Size>{{44, 40}, {30, 40}, {100, 40}, {58, 40}}}) {
    Sweep({"import error", u"Press any key to return...",
           Joined({kToImport, {Press(Key::Enter)}, Typed(u"bad.json\r")}), {}, RunTotpScreen, sizes});
  }
}

TEST_F(ResizeSweepTest, TheConfirmationPopup) {
  folder.Write("taken.json", "{}");
  Sweep({"overwrite question", u"Output file already exists. Overwrite it?",
         Joined({kToExport, {Press(Key::Enter), Press(Key::Enter)}, Typed(u"taken.json\r")}),
         {Press(Key::RightArrow), Press(Key::LeftArrow), Press(Key::RightArrow)},
         RunTotpScreen, kPopupSizes});
}

// The first password, a correction among it, and the confirmation popup
// over the first one's asterisks.
TEST_F(ResizeSweepTest, ThePasswordPopups) {
  Sweep({"export password", u"Set the password that will protect",
         Joined({kToExport, {Press(Key::Enter), Press(Key::DownArrow), Press(Key::Enter), Press(Key::Enter)}}),
         {Char(u'p'), Char(u'q'), Press(Key::Backspace), Press(Key::Enter), Char(u'r')},
         RunTotpScreen, kPopupSizes});
}

// The password popup is narrower than the path popup it is drawn over.
TEST_F(ResizeSweepTest, ThePasswordPopupOverTheTextPopup) {
  std::ifstream in(std::string(VORLANE_AEGIS_FIXTURES_DIR) + "/aegis_encrypted.json", std::ios::binary);
  folder.Write("backup.json", std::string(std::istreambuf_iterator<char>(in), {}));
  Sweep({"import password", u"This Aegis backup is encrypted.",
         Joined({kToImport, {Press(Key::Enter)}, Typed(u"backup.json\r")}),
         {Char(u'x'), Char(u'y')},
         RunTotpScreen, kPopupSizes});
}

const std::vector<KeyInfo> kToEnableKeyfile{Char(u's'), Press(Key::DownArrow), Press(Key::Enter)};

// A path typed, a correction, and a refusal shown in the box.
TEST_F(ResizeSweepTest, TheEnableKeyfileDialog) {
  Sweep({"enable keyfile", u"ENABLE KEYFILE",
         kToEnableKeyfile,
         {Char(u'a'), Char(u'b'), Press(Key::Backspace), Press(Key::Enter), Char(u'c')},
         RunTotpScreen, kPopupSizes});
}

// Narrower than the dialog, with a path typed past the window's edge.
TEST_F(ResizeSweepTest, TheEnableKeyfileDialogInNarrowWindows) {
  Sweep({"enable keyfile", u"ENABLE KEYFILE",
         kToEnableKeyfile,
         Joined({Typed(u"/a/path/longer/than/the/narrowest/window"), {Press(Key::Backspace), Char(u'x')}}),
         RunTotpScreen, {{45, 60}, {20, 60}, {60, 60}, {40, 60}}});
}

// The dialog over ENABLE KEYFILE moves with it; a name taken already is
// refused in the box until a key is pressed.
TEST_F(ResizeSweepTest, TheCreateKeyfileDialog) {
  folder.Write("taken", "x");
  Sweep({"create keyfile", u"A keyfile is going to be generated.",
         Joined({kToEnableKeyfile, {Char(u'k')}}),
         {Char(u't'), Char(u'a'), Char(u'k'), Char(u'e'), Char(u'n'), Press(Key::Enter), Char(u'x'), Char(u'y')},
         RunTotpScreen, kPopupSizes});
}

// Cancelled, CREATE KEYFILE stays in view under ENABLE KEYFILE drawn again.
TEST_F(ResizeSweepTest, TheEnableKeyfileDialogAfterCreateKeyfile) {
  Sweep({"keyfile dialogs", u"ENABLE KEYFILE",
         Joined({kToEnableKeyfile, {Char(u'k'), Char(u'n'), Press(Key::Escape)}}),
         {Char(u'p')},
         RunTotpScreen, kPopupSizes});
}

// The window grown back after a short spell shows the header and the
// first codes again, not the menu and blank rows below it.
TEST_F(ResizeSweepTest, TheTotpScreenShowsItsHeaderAgainAfterAShortSpell) {
  const SweepCase totp{"TOTP screen", u"Codes hidden. Press R", {}, {Char(u'x')}, RunTotpScreen};
  const Shown shown = RunUntilWaiting(totp, {80, 30}, 1, {{80, 10}, {80, 30}});
  ASSERT_GT(shown.rows.size(), 1u);
  EXPECT_EQ(shown.windowTop, 0);
  EXPECT_EQ(shown.rows[1], std::u16string(36, u' ') + u"VORLANE");
  EXPECT_TRUE(std::any_of(shown.rows.begin(), shown.rows.end(),
                          [](const std::u16string& row) { return row.starts_with(u"   1. Mail "); }));
}

}  // namespace
