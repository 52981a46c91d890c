/*
 * Tests what AddEntry, ModifyEntry and DeleteEntry write to disk and report, with automatic save
 * on or off. The fixture points the program at a vault path in a temp folder and sets up an
 * unlocked vault named Work with password "pw" and three entries. No file exists until a save
 * writes one. ChangeKeys supplies the keystrokes for one successful change per flow. Reopen
 * decrypts the file on disk and loads it into freshly reset state, so a test can compare what was
 * saved with what was in memory. Other tests cover a save that fails and a vault file rewritten by
 * another writer, which is only overwritten after Y.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EntryEditingTestSupport.h"
#include "access/ChangedVaultQuestion.h"
#include "kit/Seams.h"
#include "platform/FileSystem.h"
#include "platform/GuardedSave.h"
#include "support/EntryBuilder.h"
#include "support/TempFolder.h"
#include "support/WideScreen.h"
#include "vault/EncryptionEngine.h"
#include "vault/VaultContents.h"
#include "vault/VaultFile.h"

namespace {

using TestSupport::TestEntry;

using namespace EditingTest;
using Program::s_entries;
using Vorlane::ConsoleColor;

class EntryEditingSave : public Fixture {
 protected:
  // Fixture::SetUp runs first, so the base state is in place before this fixture adds its vault on
  // top.
  void SetUp() override {
    Fixture::SetUp();
    vaultPath_ = dir_.Child(u"work.vault");
    UnlockedVault(vaultPath_);
  }

  // The password must match the "pw" that Reopen and WriteVaultFile use, or reading the saved file
  // back fails.
  void UnlockedVault(const std::u16string& path) {
    Program::s_vaultPath = path;
    Program::s_vaultName = u"Work";
    Program::s_vaultPassword = VaultTest::Chars(u"pw");
    AddThreeEntries();
  }

  // Reads the vault file back into a clean state, as an unlock would.
  void Reopen() {
    // The raw file image is decrypted with "pw" and an empty third argument. The state is reset
    // before loading so that only the file's contents fill s_entries.
    const Vorlane::SecureBytes image = Vorlane::ReadRegularFile(vaultPath_);
    const Vorlane::SecureBytes contents = EncryptionEngine::Decrypt(image.view(), std::u16string_view(u"pw"), {});
    VaultTest::ResetAppState();
    // The path is set again after the reset, so that later saves in the same test still go to this
    // file.
    Program::s_vaultPath = vaultPath_;
    Program::LoadVaultPlaintext(contents.view());
  }

  // Being a member, this object lives for the whole test, across SetUp, the test body and any
  // Reopen.
  EncryptionEngine::ScopedCostsForTesting cheap_{VaultTest::kCheapCosts};
  TestSupport::TempFolder dir_;
  std::u16string vaultPath_;
};

// The keys of one successful change per flow: add "Delta", modify nothing, delete the first.
const char16_t* ChangeKeys(Flow flow) {
  // Add: the name, Enter for issuer and account, the secret MZXW6, then four Enters for algorithm,
  // digits, period and notes. Modify: "2" picks Beta, then eight Enters keep all eight fields.
  // Delete falls to default: "1" picks Alpha and "y" confirms without Enter.
  switch (flow) {
    case Flow::Add:
      return u"Delta\r\r\rMZXW6\r\r\r\r\r";
    case Flow::Modify:
      return u"2\r\r\r\r\r\r\r\r\r";
    default:
      return u"1\ry";
  }
}

TEST_F(EntryEditingSave, StatusAndSavingFollowAutomaticSave) {
  struct Case {
    Flow flow;
    bool automatic;
    std::u16string status;
  };
  // Every flow is run with automatic save off and with it on, and each run is checked for its
  // status text.
  const std::vector<Case> cases{
      {Flow::Add, false, u"Entry added. Vault has unsaved changes."},
      {Flow::Modify, false, u"Entry modified. Vault has unsaved changes."},
      {Flow::Delete, false, u"Entry deleted. Vault has unsaved changes."},
      {Flow::Add, true, u"Entry added and saved."},
      {Flow::Modify, true, u"Entry modified and saved."},
      {Flow::Delete, true, u"Entry deleted and saved."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(FlowName(c.flow)) + (c.automatic ? " automatic" : " by hand"));
    // The reset, the file deletion and the fresh vault make each case start with no file on disk
    // and the same three entries. Otherwise an earlier automatic case's file would make the
    // FileExists check meaningless.
    VaultTest::ResetAppState();
    Vorlane::DeleteFile(vaultPath_);
    UnlockedVault(vaultPath_);
    Program::s_automaticSave = c.automatic;
    Vorlane::ScriptedPlatform local(80, 25);
    local.console.QueueKeys(ChangeKeys(c.flow));

    RunFlow(c.flow);

    // The status sits on row 5. Its colour and the single 500 sleep match ShowChangeStatus in the
    // prompts tests.
    EXPECT_EQ(local.console.Row(5), u"  " + c.status);
    EXPECT_EQ(local.console.TextColor(5, c.status), c.automatic ? ConsoleColor::Green : ConsoleColor::Yellow);
    EXPECT_EQ(local.clock.Sleeps(), std::vector<int>{500});
    // A file appears only when automatic save is on, and then it carries the Vorlane signature.
    EXPECT_EQ(Vorlane::FileExists(vaultPath_), c.automatic);
    if (c.automatic) {
      EXPECT_TRUE(Program::HasVorlaneSignature(vaultPath_));
    }
  }
}

// A change made while automatic save is off is written by the next save.
TEST_F(EntryEditingSave, SavedVaultHoldsEveryChangeInMemory) {
  // Automatic save starts off here, as the missing file then shows, so deleting Alpha stays in
  // memory only.
  console.QueueKeys(u"1\ry");
  Program::DeleteEntry();
  EXPECT_FALSE(Vorlane::FileExists(vaultPath_));
  Program::s_automaticSave = true;
  // The algorithm answer "3" gives Sha512, and digits 7 and period 45 are stored as typed. The
  // spaced secret decodes to kHelloBytes.
  console.QueueKeys(u"Delta\rIssuer\rme\rjbsw y3dp ehpk 3pxp\r3\r7\r45\rnote\r");
  Program::AddEntry();

  // Reopening shows that the save triggered by the add also wrote the earlier deletion: Beta,
  // Gamma, then Delta.
  Reopen();

  ASSERT_EQ(s_entries.size(), 3u);
  EXPECT_EQ(s_entries[0].Name(), u"Beta");
  EXPECT_EQ(BytesOf(s_entries[0].SecretBytes()), (std::vector<std::uint8_t>{2, 2, 2}));
  EXPECT_EQ(s_entries[1].Name(), u"Gamma");
  const Program::TotpEntry& added = s_entries[2];
  EXPECT_EQ(added.Name(), u"Delta");
  EXPECT_EQ(added.Issuer(), u"Issuer");
  EXPECT_EQ(added.AccountName(), u"me");
  EXPECT_EQ(BytesOf(added.SecretBytes()), kHelloBytes);
  EXPECT_EQ(added.Algorithm(), Program::TotpAlgorithm::Sha512);
  EXPECT_EQ(added.Digits(), 7);
  EXPECT_EQ(added.PeriodSeconds(), 45);
  EXPECT_EQ(added.Notes(), u"note");
}

// Saves that fail before any key derivation: a folder that cannot be made,
// and a vault that is not unlocked.
TEST_F(EntryEditingSave, FailedSaveIsReportedAndTheChangeStaysInMemory) {
  // A regular file named "blocker" means no folder can exist at that name, so any save to
  // "blocker/work.vault" fails.
  Vorlane::CreateNewFile(dir_.Child(u"blocker"), std::vector<std::uint8_t>{1});
  for (bool locked : {false, true}) {
    for (Flow flow : {Flow::Add, Flow::Modify, Flow::Delete}) {
      SCOPED_TRACE(std::string(FlowName(flow)) + (locked ? " locked" : " unwritable"));
      VaultTest::ResetAppState();
      UnlockedVault(dir_.Child(u"blocker/work.vault"));
      // With the password reset, the save fails with the fixed "Vault is not unlocked." message.
      if (locked) Program::s_vaultPassword.reset();
      // Alpha's buffer is captured before the flow. Both Modify (new secret) and Delete zero it,
      // even though the save then fails.
      const Program::SecretBuffer first = s_entries[0].SecretBytes();
      Vorlane::ScriptedPlatform local(TestSupport::WidthForTempPaths(80), 25);
      // For Modify, Alpha is renamed to "Alpha Two" and given a new secret instead of ChangeKeys'
      // no-op on Beta, so both the rename and the zeroing can be seen.
      local.console.QueueKeys(flow == Flow::Modify ? u"1\rAlpha Two\r\r\rMZXW6\r\r\r\r\r" : ChangeKeys(flow));
      // "q" dismisses the error screen. "1" must stay unread, which the single pending event
      // checks.
      local.console.QueueKeys(u"q1");

      RunFlow(flow);

      const int errorRow = local.console.FindRow(u"  Error: ");
      ASSERT_GE(errorRow, 0);
      EXPECT_EQ(local.console.ColorAt(2, errorRow), ConsoleColor::Red);
      if (locked) {
        EXPECT_EQ(local.console.Row(errorRow), u"  Error: Vault is not unlocked.");
      }
      // "  Error: " is 9 characters, so a longer row shows that some reason follows the prefix.
      EXPECT_GT(local.console.Row(errorRow).size(), 9u);
      // The prompt to return is expected two rows below the error.
      EXPECT_EQ(local.console.Row(errorRow + 2), u"  Press any key to return...");
      EXPECT_EQ(local.console.FindRow(u"saved"), -1);
      // No sleep was recorded, so no timed status screen followed the failed save.
      EXPECT_TRUE(local.clock.Sleeps().empty());
      EXPECT_EQ(local.console.PendingEvents(), 1u);
      // After a failed save the change still holds in memory: the added, renamed or deleted entry
      // is present as edited.
      switch (flow) {
        case Flow::Add:
          ASSERT_EQ(s_entries.size(), 4u);
          EXPECT_EQ(s_entries[3].Name(), u"Delta");
          break;
        case Flow::Modify:
          EXPECT_EQ(s_entries[0].Name(), u"Alpha Two");
          EXPECT_TRUE(AllZero(first));
          break;
        case Flow::Delete:
          ASSERT_EQ(s_entries.size(), 2u);
          EXPECT_EQ(s_entries[0].Name(), u"Beta");
          EXPECT_TRUE(AllZero(first));
          break;
      }
    }
  }
}

}  // namespace

namespace {

// Two windows on one vault: this one adds an entry (saved), the other saves
// its own change, then this one adds another. The save asks before it
// overwrites the other window's vault: N and Esc keep that vault on disk
// and both of this window's entries in memory, and the next save asks
// again; Y writes this window's vault.
TEST_F(EntryEditingSave, VaultSavedInAnotherWindowIsOverwrittenOnlyWhenTheUserSaysSo) {
  // The ScopedChangedVaultQuestion object is held for the whole test, across all three answers
  // below.
  const Program::ScopedChangedVaultQuestion ask;
  Program::s_automaticSave = true;
  // This first add saves over the vault the fixture set up, creating the file.
  console.QueueKeys(u"FromA\r\r\rMZXW6\r\r\r\r\r");
  Program::AddEntry();
  ASSERT_TRUE(Vorlane::FileExists(vaultPath_));

  // Another writer is simulated: the file is replaced with a one-entry vault under the same
  // password, and its bytes are kept in theirs for comparison.
  VaultTest::WriteVaultFile(vaultPath_, u"Work", {TestEntry(u"FromB").Secret({4, 2}).Build()}, u"pw");
  const Vorlane::SecureBytes theirs = Vorlane::ReadRegularFile(vaultPath_);

  int added = 0;
  // "n" and Esc refuse the overwrite and "y" accepts it. Each pass adds one more "Second" entry,
  // kept in memory whatever the answer.
  for (const std::u16string_view answer : {u"n", u"\x1b", u"y"}) {
    SCOPED_TRACE(Vorlane::Utf16ToUtf8(answer));
    Vorlane::ScriptedPlatform local(160, 25);
    local.console.QueueKeys(u"Second\r\r\rMZXW6\r\r\r\r\r");
    local.console.QueueKeys(answer);
    // "q" dismisses the not-saved error after a refusal. After "y" there is no error, so it stays
    // unread.
    local.console.QueueKeys(u"q");
    Program::AddEntry();
    ++added;

    // Three starting entries plus FromA give 4, plus one per pass: for example 5 after "n" and 7
    // after "y".
    ASSERT_EQ(s_entries.size(), 4u + static_cast<std::size_t>(added));
    EXPECT_EQ(s_entries[3].Name(), u"FromA");
    const Vorlane::SecureBytes after = Vorlane::ReadRegularFile(vaultPath_);
    if (answer != u"y") {
      // The error line is written under the popup, which stays on the screen.
      const int question = local.console.FindRow(u"The vault file was changed by another program since it was");
      ASSERT_GE(question, 0) << Vorlane::Utf16ToUtf8(local.console.BufferText());
      EXPECT_EQ(local.console.TextColor(question, u"The vault file"), ConsoleColor::Yellow);
      const int row = local.console.FindRow(Program::kChangesNotSavedMessage);
      ASSERT_GE(row, 0) << Vorlane::Utf16ToUtf8(local.console.BufferText());
      EXPECT_EQ(local.console.ColorAt(2, row), ConsoleColor::Red);
      EXPECT_EQ(local.console.FindRow(u"Entry added and saved."), -1);
      // After a refusal the file still holds exactly the other writer's bytes.
      EXPECT_TRUE(std::equal(after.begin(), after.end(), theirs.begin(), theirs.end()));
    } else {
      EXPECT_GE(local.console.FindRow(u"Entry added and saved."), 0);
      EXPECT_EQ(local.console.PendingEvents(), 1u);  // Y was read, and nothing after it
      EXPECT_EQ(local.console.FindRow(Program::kChangesNotSavedMessage), -1);
    }
  }
  // After "y" the file is reread. All seven in-memory entries, including the two added after
  // refusals, must have been written.
  const std::size_t inMemory = s_entries.size();
  Reopen();
  EXPECT_EQ(s_entries.size(), inMemory);
}

}  // namespace
