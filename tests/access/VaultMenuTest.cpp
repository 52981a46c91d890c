/*
 * Tests the vault selector loop and Program::Main by feeding queued keys to a ScriptedPlatform
 * console and handing the loop a Flows object whose lambdas answer in place of the offer, unlock,
 * create, load and TOTP screens. Each flow call is logged together with whether a vault was open
 * at that moment, so a case can check both the order of the flows and that the loop closes every
 * vault it opened. Program's globals are shared by every test, so the fixture resets them before
 * and after each test, and the case loops reset them again per case. The last test runs the real
 * offer and unlock flows against a vault file in a temporary folder.
 */
#include "access/VaultMenu.h"

#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "AccessFlowSupport.h"
#include "access/CreateVault.h"
#include "access/LoadVault.h"
#include "access/RememberedVaultOffer.h"
#include "access/RememberedVaultState.h"
#include "access/Unlock.h"
#include "kit/ScriptedConsole.h"
#include "support/TempFolder.h"
#include "vault/AppState.h"
#include "vault/VaultTestSupport.h"

namespace {

using TestSupport::TempFolder;
using Vorlane::ConsoleColor;
namespace Key = Vorlane::ConsoleKey;

// Stand-ins for the flows the menu hands over to: each logs its call and
// gives the next scripted answer. A flow that opens a vault leaves state
// behind, so the test sees whether the menu closed it.
struct Flows {
  // Names of the flows in the order they were called, compared whole against each case's expected
  // log.
  std::vector<std::string> log;
  // One queue of scripted answers per flow; each call takes the front answer, so a case lists
  // exactly as many answers as it expects calls.
  std::deque<bool> offer, unlock, create, load, totp;
  std::vector<bool> vaultClosedAtCall;  // whether no vault was open when a flow started

  // Throwing when a queue is empty turns a call the case did not expect into a failure that names
  // the flow, instead of a default answer that would hide it.
  bool Next(const char* name, std::deque<bool>& answers) {
    log.push_back(name);
    // A vault counts as closed only when both the path is empty and no password is held.
    vaultClosedAtCall.push_back(Program::s_vaultPath.empty() && !Program::s_vaultPassword);
    if (answers.empty()) throw std::logic_error(std::string("unexpected call of ") + name);
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
  }
  // Sets both globals, so the next recorded call sees an open vault unless the loop has closed it
  // in between.
  static void Open() {
    Program::s_vaultPath = u"/somewhere/open.vault";
    Program::s_vaultPassword = VaultTest::Chars(u"pw");
  }
  // The lambdas capture this, so the Flows object must outlive the loop run; their order follows
  // the fields of Program::VaultMenuFlows: offer, unlock, create, load, TOTP.
  Program::VaultMenuFlows Make() {
    return {
        [this] {
          const bool picked = Next("offer", offer);
          // An accepted offer sets only the path, so the unlock that follows starts with a path
          // set; the check in the case loop excuses exactly that call.
          if (picked) Program::s_vaultPath = u"/somewhere/picked.vault";
          return picked;
        },
        [this] {
          const bool opened = Next("unlock", unlock);
          if (opened) Open();
          return opened;
        },
        [this] {
          const bool opened = Next("create", create);
          if (opened) Open();
          return opened;
        },
        [this] {
          const bool opened = Next("load", load);
          if (opened) Open();
          return opened;
        },
        [this] { return Next("totp", totp); },
    };
  }
};

// The settings home points into the temporary folder, so the settings paths the loop derives land
// under data/Vorlane there.
class VaultMenuTest : public ::testing::Test {
 protected:
  TempFolder temp;
  AccessTest::ScopedSettingsHome home{temp.NativePath("data")};
  void SetUp() override { VaultTest::ResetAppState(); }
  void TearDown() override { VaultTest::ResetAppState(); }
};

// Builds a key event from a key code and an optional character, with the third field zero.
Vorlane::KeyInfo K(int key, char16_t c = 0) { return {key, c, 0}; }

TEST_F(VaultMenuTest, KeysDriveTheFlowsAndEveryOpenedVaultIsClosedAfterItsTotpScreen) {
  struct Case {
    const char* name;
    std::deque<bool> offer, unlock, create, load, totp;
    std::vector<Vorlane::KeyInfo> keys;
    std::vector<std::string> log;
    int menusDrawn;
  };
  // menusDrawn counts Clear calls, one per menu screen. In "other keys redraw" six keys that pick
  // nothing each redraw the menu and the seventh ends it: 7. In "remembered vault opened, then E"
  // the TOTP screen ends the run before any menu is drawn: 0.
  const Case cases[] = {
      {"0 ends", {false}, {}, {}, {}, {}, {K(Key::D0, u'0')}, {"offer"}, 1},
      {"keypad 0 ends", {false}, {}, {}, {}, {}, {K(Key::NumPad0, u'0')}, {"offer"}, 1},
      {"Esc ends", {false}, {}, {}, {}, {}, {K(Key::Escape, u'\x1b')}, {"offer"}, 1},
      {"other keys redraw",
       {false}, {}, {}, {}, {},
       {K(Key::A + 23, u'x'), K(Key::D0 + 3, u'3'), K(Key::Enter, u'\r'), K(Key::Spacebar, u' '),
        K(Key::None, u'!'), K(Key::F1), K(Key::D0, u'0')},
       {"offer"}, 7},
      {"create and load that fail come back to the menu",
       {false}, {}, {false}, {false}, {},
       {K(Key::D0 + 1, u'1'), K(Key::NumPad0 + 2, u'2'), K(Key::Escape, u'\x1b')},
       {"offer", "create", "load"}, 3},
      {"Esc on the TOTP screen comes back to the menu, E ends",
       {false}, {}, {true}, {true}, {false, true},
       {K(Key::NumPad0 + 1, u'1'), K(Key::D0 + 2, u'2')},
       {"offer", "create", "totp", "load", "totp"}, 2},
      {"remembered vault opened, then E", {true}, {true}, {}, {}, {true}, {}, {"offer", "unlock", "totp"}, 0},
      {"remembered vault opened, then Esc: the offer is not made again",
       {true}, {true}, {true}, {}, {false, false},
       {K(Key::D0 + 1, u'1'), K(Key::D0, u'0')},
       {"offer", "unlock", "totp", "create", "totp"}, 2},
      {"failed unlock of the remembered vault goes to the menu",
       {true}, {false}, {}, {}, {}, {K(Key::D0, u'0')}, {"offer", "unlock"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VaultTest::ResetAppState();
    // Copies the case's answer queues, so each case uses up its own copies and the const table
    // stays intact.
    Flows flows{{}, c.offer, c.unlock, c.create, c.load, c.totp, {}};
    Vorlane::ScriptedPlatform platform(80, 25);
    for (const auto& key : c.keys) platform.console.QueueKey(key);

    Program::VaultSelectorLoop(flows.Make());

    EXPECT_EQ(flows.log, c.log);
    // No key left over shows the loop did not stop before the case's last key.
    EXPECT_EQ(platform.console.PendingEvents(), 0u);
    EXPECT_EQ(platform.console.CallCount(Vorlane::ConsoleOp::Clear), c.menusDrawn);
    // The offer, the menu's flows and each TOTP screen's successor all start with no vault open.
    for (std::size_t i = 0; i < flows.log.size(); ++i) {
      // The only calls allowed to see a vault are the unlock right after an accepted offer and
      // each TOTP screen; every other flow must start with none open.
      const bool afterPick = i > 0 && flows.log[i - 1] == "offer" && flows.log[i] == "unlock";
      const bool openForTotp = flows.log[i] == "totp";
      if (!afterPick && !openForTotp) {
        EXPECT_TRUE(flows.vaultClosedAtCall[i]) << flows.log[i];
      }
    }
    // Whatever path the loop took, it returns with no vault open.
    EXPECT_TRUE(Program::s_vaultPath.empty());
    EXPECT_FALSE(Program::s_vaultPassword.has_value());
  }
}

TEST_F(VaultMenuTest, MenuScreen) {
  Flows flows{{}, {false}, {}, {}, {}, {}, {}};
  Vorlane::ScriptedPlatform platform(80, 25);
  platform.console.QueueKey(Key::D0, u'0');

  Program::VaultSelectorLoop(flows.Make());

  auto& console = platform.console;
  // With 80 columns the two title words are centred.
  EXPECT_EQ(console.Row(1), std::u16string(36, u' ') + u"VORLANE");
  EXPECT_EQ(console.Row(2), std::u16string(37, u' ') + u"VAULT");
  const std::u16string rule = u"  " + std::u16string(72, u'\u2500');
  const std::vector<std::u16string> rows{rule, u"  [1]  Create New Vault", u"  [2]  Load A Vault", u"  [0]  Exit", rule,
                                         u"", u"  Select:"};
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(console.Row(4 + static_cast<int>(i)), rows[i]) << i;
  // Row drops the trailing space that FullRow keeps, so the space after the colon is checked only
  // here; the cursor then waits at column 10, just past it.
  EXPECT_EQ(console.FullRow(10).substr(0, 10), u"  Select: ");
  EXPECT_EQ(console.Cursor().Left, 10);
  EXPECT_EQ(console.Cursor().Top, 10);
  // The keys read are not echoed.
  EXPECT_EQ(console.Row(11), u"");
}

TEST_F(VaultMenuTest, StateLocationIsFixedAtTheStartOfTheLoop) {
  // Clearing both paths first shows the loop sets them itself rather than keeping values from an
  // earlier test.
  Program::s_settingsDirectory.clear();
  Program::s_vaultLocationFile.clear();
  Flows flows{{}, {false}, {}, {}, {}, {}, {}};
  Vorlane::ScriptedPlatform platform(80, 25);
  platform.console.QueueKey(Key::Escape, u'\x1b');

  Program::VaultSelectorLoop(flows.Make());

  EXPECT_EQ(Program::s_settingsDirectory, temp.Path("data/Vorlane"));
  EXPECT_EQ(Program::s_vaultLocationFile, temp.Path("data/Vorlane/vault-location.cfg"));
}

// Runs once returning normally and once throwing from inside a flow; both ways must restore the
// cursor and colour and close the vault.
TEST_F(VaultMenuTest, MainCleansUpOnEveryWayOut) {
  for (bool fail : {false, true}) {
    SCOPED_TRACE(fail ? "error" : "exit");
    VaultTest::ResetAppState();
    bool cursorHiddenDuringRun = false;
    Program::VaultMenuFlows flows;
    // Declining the offer brings up the menu, where the queued "1" starts the create flow and "0"
    // ends the run.
    flows.TryResolveRememberedVault = [] { return false; };
    flows.CreateNewVaultFlow = [&]() -> bool {
      // CurrentConsole returns the base type; the cast reaches the scripted console to read cursor
      // visibility during the run.
      auto& console = dynamic_cast<Vorlane::ScriptedConsole&>(Vorlane::CurrentConsole());
      cursorHiddenDuringRun = !console.CursorVisible();
      Program::s_vaultPath = u"/x.vault";
      Program::s_vaultPassword = VaultTest::Chars(u"pw");
      console.SetForegroundColor(ConsoleColor::Red);
      if (fail) throw std::runtime_error("unexpected");
      return false;
    };
    Vorlane::ScriptedPlatform platform(80, 25);
    platform.console.QueueKeys(u"10");

    if (fail) {
      // The throw leaves the queued "0" unread, which is why one pending event is expected in that
      // case.
      EXPECT_THROW(Program::Main(flows), std::runtime_error);
    } else {
      Program::Main(flows);
    }

    EXPECT_TRUE(cursorHiddenDuringRun);
    EXPECT_TRUE(platform.console.CursorVisible());
    EXPECT_EQ(platform.console.Model().CurrentAttribute(), Vorlane::kDefaultAttribute);
    EXPECT_TRUE(Program::s_vaultPath.empty());
    EXPECT_FALSE(Program::s_vaultPassword.has_value());
    EXPECT_EQ(platform.console.PendingEvents(), fail ? 1u : 0u);
  }
}

// The real offer and unlock together, with one cheap vault: the remembered
// vault is offered before the menu, opened, and not offered again after its
// TOTP screen was left with Esc.
TEST_F(VaultMenuTest, RememberedVaultIsOfferedOncePerRun) {
  const std::u16string vault = temp.Path("work.vault");
  VaultTest::WriteVaultFile(vault, u"Work", {VaultTest::MakeEntry(u"Mail", {1, 2, 3})}, u"pw");
  // Remembering the vault before the run makes the real offer screen show it.
  Program::WriteRememberedVaultPaths({vault});
  // Cleared here so the check inside TotpMenu shows the unlock of a remembered vault turns it back
  // on.
  Program::s_rememberVaultLocation = false;

  int totpVisits = 0;
  // TOTP is left null here and replaced just below by a counting lambda that returns to the menu.
  Program::VaultMenuFlows flows{&Program::TryResolveRememberedVault, &Program::UnlockExistingVault,
                                &Program::CreateNewVaultFlow, &Program::LoadVaultFlow, nullptr};
  flows.TotpMenu = [&] {
    ++totpVisits;
    EXPECT_EQ(Program::s_vaultName, u"Work");
    EXPECT_EQ(Program::s_vaultPath, vault);
    EXPECT_TRUE(Program::s_rememberVaultLocation);
    return false;
  };
  Vorlane::ScriptedPlatform platform(80, 25);
  // The typed text answers the offer and unlock screens, the password pw and Enter reaching the
  // unlock; the Esc then ends the menu the loop returns to.
  platform.console.QueueKeys(u"1\rpw\r");
  platform.console.QueueKey(Key::Escape, u'\x1b');

  Program::VaultSelectorLoop(flows);

  EXPECT_EQ(totpVisits, 1);
  EXPECT_EQ(platform.console.PendingEvents(), 0u);
  // Offer, unlock, menu: three screens.
  EXPECT_EQ(platform.console.CallCount(Vorlane::ConsoleOp::Clear), 3);
  EXPECT_GE(platform.console.FindRow(u"  Select:"), 0);
  // Closing the vault after its TOTP screen also clears its name.
  EXPECT_TRUE(Program::s_vaultName.empty());
}

}  // namespace
