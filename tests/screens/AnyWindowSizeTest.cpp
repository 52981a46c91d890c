// Every screen and every popup at window sizes from 1x1 to 200x25: whatever
// a screen works out from the window's size, it must run to its end on its
// keys. Long answers run past every field and row edge on the way. Nothing
// derives a key: no flow here reaches a save or an unlock.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "access/AccessFlowSupport.h"
#include "access/CreateVault.h"
#include "access/KeyfileDialogs.h"
#include "access/KeyfileProtection.h"
#include "access/LoadVault.h"
#include "access/MasterPassword.h"
#include "access/RememberedVaultOffer.h"
#include "access/Unlock.h"
#include "access/VaultMenu.h"
#include "aegis/ImportExportMenus.h"
#include "console/Popups.h"
#include "console/Prompts.h"
#include "console/StatusScreens.h"
#include "kit/ScriptedConsole.h"
#include "platform/Utf16.h"
#include "screens/ClearVault.h"
#include "screens/CreditsScreen.h"
#include "screens/EntryEditing.h"
#include "screens/ScreenTestSupport.h"
#include "screens/SettingsScreen.h"
#include "screens/TotpLineFieldsScreen.h"
#include "screens/TotpScreen.h"
#include "support/EntryBuilder.h"
#include "vault/AppState.h"
#include "vault/VaultTestSupport.h"

namespace {

using TestSupport::TestEntry;

using Vorlane::ConsoleColor;
using Vorlane::ScriptedConsole;
namespace Key = Vorlane::ConsoleKey;

// 150 units, more than every tested width but 200, typed into fields and shown in popups to run
// past their edges.
const std::u16string kLong(150, u'x');
// Escape as a character, so it can sit inside a string of typed keys and cancel a prompt or
// dialog.
const std::u16string kEsc = u"\x1b";

// keys fills the scripted console before run starts; run calls one screen, which must read every
// queued key.
struct ScreenCase {
  const char* name;
  std::function<void(ScriptedConsole&)> keys;
  std::function<void()> run;
};

// For special key codes that have no character form, such as arrows.
void Queue(ScriptedConsole& console, std::initializer_list<int> keys) {
  for (int key : keys) console.QueueKey(key);
}

class AnyWindowSizeTest : public AccessTest::TempFolderFlowTest {
 protected:
  // An open vault in memory: long names, every field of a TOTP line shown,
  // codes hidden and automatic save off, so no flow saves by itself.
  void OpenVault() {
    VaultTest::ResetAppState();
    // A path under the test's temporary folder, so any file a flow reaches stays inside it.
    Program::s_vaultPath = folder.Path("work.vault");
    Program::s_vaultName = u"work.vault";
    Program::s_vaultPassword = VaultTest::Chars(u"correct horse");
    for (const char16_t* name : {u"Mail", u"A name far longer than any column it gets", u"Bank"}) {
      Program::s_entries.push_back(TestEntry(name).Secret({1, 2, 3, 4, 5}).Digits(8).Build());
    }
    Program::s_hideCodes = true;
    Program::s_automaticSave = false;
    Program::s_showIssuer = Program::s_showAccount = Program::s_showCountdown = Program::s_showNote = true;
  }

  std::vector<ScreenCase> Cases() {
    // A path under a folder that does not exist, ending in 150 'x's, for the keyfile and import
    // file prompts.
    const std::u16string missing = folder.Path("missing/") + kLong;
    const std::u16string vaults = folder.Path("vaults");
    return {
        {"line, password, yes/no and integer prompts",
         [](ScriptedConsole& c) { c.QueueKeys(kLong + u"\b\b\r" + kLong + u"\rqy" + u"abc\r7\r"); },
         [] {
           (void)Program::ReadLineOrCancel(u"  Display name: ");
           (void)Program::ReadPassword(u"  Master password: ");
           (void)Program::PromptYesNo(u"  Remember this vault location on future launches? (Y/N): ");
           (void)Program::PromptInteger(u"  Digits [default: 6]: ", 6, 6, 10);
         }},
        {"new master password field", [](ScriptedConsole& c) { c.QueueKeys(u"Abcdefgh1!" + kLong + u"\b\r"); },
         [] { (void)Program::ReadNewVaultPassword(); }},
        {"status screen and error line", [](ScriptedConsole& c) { c.QueueKeys(u"q"); },
         [] {
           // The long status and error lines wrap or cut at every width; WaitForBack then reads
           // the single queued 'q'.
           Program::ShowStatus(kLong, ConsoleColor::Green, 500);
           Program::ShowError(kLong);
           Program::WaitForBack();
         }},
        {"message popup", [](ScriptedConsole& c) { c.QueueKeys(u"q"); },
         [] { Program::ShowMessagePopup(kLong, kLong, ConsoleColor::Red); }},
        {"confirmation popup",
         [](ScriptedConsole& c) { Queue(c, {Key::RightArrow, Key::LeftArrow, Key::RightArrow, Key::Enter}); },
         [] { (void)Program::ShowConfirmPopup(kLong, kLong, u"Overwrite", u"Cancel"); }},
        {"selection popup", [](ScriptedConsole& c) { Queue(c, {Key::DownArrow, Key::DownArrow, Key::UpArrow, Key::Enter}); },
         [] {
           // The first option is the long text, so the box must cope with an option wider than any
           // window.
           const std::array<std::u16string, 3> options{kLong, u"JSON (Plaintext)", u"JSON (Encrypted)"};
           std::int32_t selected = 0;
           (void)Program::ShowSelectionPopup(kLong, kLong, options, 0, selected);
         }},
        {"text popup with a hint", [](ScriptedConsole& c) { c.QueueKeys(kLong + kLong + u"\b\b\r"); },
         [] { (void)Program::ShowTextInputPopup(kLong, kLong, kLong, u"default", kLong); }},
        {"password popup", [](ScriptedConsole& c) { c.QueueKeys(kLong + u"\b\r"); },
         [] { (void)Program::ShowPasswordInputPopup(kLong, kLong, u"Export password:"); }},
        {"vault menu", [](ScriptedConsole& c) { c.QueueKeys(u"x120"); },
         [this] {
           // Settings are read from a data folder inside the temporary folder while this object
           // lives.
           AccessTest::ScopedSettingsHome home(folder.NativePath("data"));
           // Every one of the five menu flows returns false.
           const auto no = [] { return false; };
           Program::VaultSelectorLoop(Program::VaultMenuFlows{no, no, no, no, no});
         }},
        {"remembered vaults offered", [](ScriptedConsole& c) { c.QueueKeys(kLong + u"\r"); },
         [this] {
           // A file with fixed header bytes and 80 filler bytes, only so a remembered location has
           // a file behind it.
           folder.Write("vaults/a.vault", std::string("VRLN\x03", 5) + std::string(80, '\x11'));
           // The remembered-location setting names that file, with a CRLF line ending.
           folder.Write("settings/vault-location.cfg", folder.NativePath("vaults/a.vault") + "\r\n");
           (void)Program::TryResolveRememberedVault();
         }},
        {"create vault, mismatched confirmation",
         [this](ScriptedConsole& c) {
           // A 60-unit name, the folder, 'n', a password with its matching confirmation, then a
           // second pair that differs in its last character; 'q' leaves the error.
           c.QueueKeys(kLong.substr(0, 60) + u"\r" + folder.Path() + u"\rnAbcdefgh1!Abcdefgh1!\rAbcdefgh1!Abcdefgh2!\rq");
         },
         [] { (void)Program::CreateNewVaultFlow(); }},
        {"load vault from a folder", [vaults](ScriptedConsole& c) { c.QueueKeys(vaults + u"\r" + kLong + u"\r"); },
         [this] {
           folder.Write("vaults/a.vault", std::string("VRLN\x03", 5) + std::string(80, '\x11'));
           folder.Write("vaults/b.vault", std::string("VRLN\x03", 5) + std::string(80, '\x11'));
           (void)Program::ChooseVaultToLoad();
         }},
        {"unlock prompt", [](ScriptedConsole& c) { c.QueueKeys(kLong + kEsc); },
         [this] {
           // The path is set but no file is written; Escape cancels the long answer.
           Program::s_vaultPath = folder.Path("work.vault");
           (void)Program::UnlockExistingVault();
         }},
        {"both keyfile dialogs",
         [missing](ScriptedConsole& c) { c.QueueKeys(missing + u"\rk/dev/null/" + kLong + u"\rq" + kEsc + kEsc); },
         [this] {
           // Both keyfile dialogs need an open vault; the first gets the missing path, the second
           // a path below /dev/null.
           OpenVault();
           (void)Program::PromptForKeyfileHashPopup();
         }},
        {"keyfile protection off, wrong password", [](ScriptedConsole& c) { c.QueueKeys(kLong + u"\rq" + kEsc); },
         [this] {
           OpenVault();
           // Marked enabled, so the toggle asks to turn protection off, where a wrong password is
           // typed.
           Program::s_keyfileEnabled = true;
           Program::ToggleKeyfileProtection();
         }},
        {"TOTP screen with a long reveal answer", [](ScriptedConsole& c) { c.QueueKeys(u"r" + kLong + u"\r2\rr\x1b" u"e"); },
         [this] {
           OpenVault();
           (void)Program::TotpMenu();
         }},
        {"add entry", [](ScriptedConsole& c) { c.QueueKeys(kLong + u"\r" + kLong + u"\r\rMZXW6\r\r\r\r" + kLong + u"\r"); },
         [this] {
           OpenVault();
           Program::AddEntry();
         }},
        {"modify entry", [](ScriptedConsole& c) { c.QueueKeys(u"2\r" + kLong + u"\r\r\r\r\r\r\r\r"); },
         [this] {
           OpenVault();
           Program::ModifyEntry();
         }},
        {"delete entry", [](ScriptedConsole& c) { c.QueueKeys(u"2\ry"); },
         [this] {
           OpenVault();
           Program::DeleteEntry();
         }},
        {"settings",
         [](ScriptedConsole& c) {
           // Ten Down arrows go past however many rows the menu has.
           for (int i = 0; i < 10; ++i) c.QueueKey(Key::DownArrow);
           Queue(c, {Key::UpArrow, Key::UpArrow, Key::Escape});
         },
         [this] {
           OpenVault();
           Program::SettingsMenu();
         }},
        {"TOTP line layout", [](ScriptedConsole& c) { Queue(c, {Key::Enter, Key::DownArrow, Key::Spacebar, Key::UpArrow, Key::Escape}); },
         [this] {
           OpenVault();
           ScreenTest::SaveCounter saves;
           Program::TotpScreenSettingsMenu();
         }},
        {"clear vault, wrong code", [](ScriptedConsole& c) { c.QueueKeys(kLong + u"\rq"); },
         [this] {
           OpenVault();
           Program::ClearVaultEntries();
         }},
        {"credits", [](ScriptedConsole& c) { c.QueueKeys(u"q"); }, [] { Program::ShowCredits(); }},
        {"import, missing file", [missing](ScriptedConsole& c) { c.QueueKeys(u"\r" + missing + u"\rq"); },
         [this] {
           OpenVault();
           Program::ImportMenu();
         }},
        {"import, a file that is no backup: the error as a notice over the menu",
         [this](ScriptedConsole& c) { c.QueueKeys(u"\r" + folder.Path("bad.json") + u"\rq"); },
         [this] {
           OpenVault();
           // An object that opens 300 nested arrays and never closes them, so the import reports
           // an error over the menu.
           folder.Write("bad.json", "{\"db\": " + std::string(300, '['));
           Program::ImportMenu();
         }},
        {"encrypted export, long mismatched passwords",
         [this](ScriptedConsole& c) {
           // Enter, then Down and Enter to pick the second option in the popup that follows.
           c.QueueKeys(u"\r");
           Queue(c, {Key::DownArrow, Key::Enter});
           // The confirmation is the long password plus 'y', so the two differ.
           c.QueueKeys(folder.Path("export.json") + u"\r" + kLong + u"\r" + kLong + u"y\rq");
         },
         [this] {
           OpenVault();
           Program::ExportMenu();
         }},
    };
  }
};

// Each screen opens at every size, and again at 200x25 with the window
// shrunk to that size before the first key: a box or a row placed for the
// wide window must not end the program in the narrow one.
TEST_F(AnyWindowSizeTest, EveryScreenRunsToItsEndAtEveryWindowSize) {
  for (const ScreenCase& screen : Cases()) {
    // shrunk opens the window at 200x25 and resizes it to the target before the first key.
    for (bool shrunk : {false, true}) {
      for (int width : {1, 5, 10, 19, 20, 40, 56, 57, 80, 200}) {
        // Widths and heights include 1 and values near layout edges such as 19/20 and 56/57.
        for (int height : {1, 3, 5, 8, 25}) {
          SCOPED_TRACE(testing::Message() << screen.name << " at " << width << "x" << height
                                          << (shrunk ? ", shrunk from 200x25" : ""));
          // Each run starts from a cleared state, so a vault opened by one case never carries into
          // the next.
          VaultTest::ResetAppState();
          Vorlane::ScriptedPlatform platform(shrunk ? 200 : width, shrunk ? 25 : height);
          // The resize is queued ahead of the keys, so the screen meets it on its first read.
          if (shrunk) platform.console.QueueResize(width, height);
          screen.keys(platform.console);
          // An exception fails only this size; the window text is shown and the loops go on.
          try {
            screen.run();
          } catch (const std::exception& e) {
            ADD_FAILURE() << "ended with: " << e.what() << "\nScreen:\n"
                          << Vorlane::Utf16ToUtf8(platform.console.WindowText());
            continue;
          }
          // Every queued key must have been read; a screen that stopped early leaves some pending.
          EXPECT_EQ(platform.console.PendingEvents(), 0u) << Vorlane::Utf16ToUtf8(platform.console.WindowText());
        }
      }
    }
  }
}

}  // namespace
