/*
 * Tests switching keyfile protection on and off with Program::ToggleKeyfileProtection. A
 * ScriptedConsole plays the user's keys, and the fixture's global state is an unlocked vault with
 * one entry that has not been saved yet. Each test queues the exact keys the flow reads, calls the
 * toggle, and checks s_keyfileEnabled, the held digest, the rows and colours shown, and the bytes
 * saved to work.vault. Switching on asks for a keyfile path. Switching off asks for the password
 * again until it is right or Esc is pressed. A SaveBlocker forces saves to fail, and
 * ScopedChangedVaultQuestion brings in the question asked when another program changed the file.
 */
#include "access/KeyfileProtection.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../vault/VaultTestSupport.h"
#include "KeyfileTestSupport.h"
#include "access/ChangedVaultQuestion.h"
#include "access/KeyfileDigest.h"
#include "kit/ScriptedConsole.h"
#include "kit/Seams.h"
#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "support/EntryBuilder.h"
#include "support/SaveBlocker.h"
#include "support/TempFolder.h"
#include "vault/AppState.h"
#include "vault/EncryptionEngine.h"
#include "vault/VaultContents.h"
#include "vault/VaultFile.h"

namespace {

using TestSupport::TestEntry;

using namespace KeyfileTest;
using TestSupport::TempFolder;
using TestSupport::WorkingFolder;
using Vorlane::ConsoleColor;
using Vorlane::ConsoleOp;
namespace Key = Vorlane::ConsoleKey;

// The password the fixture unlocks with and the one switching off must receive.
constexpr std::u16string_view kPassword = u"correct horse";
// The saved-file byte these tests read as the keyfile flag: 0x01 when protection is on, 0x00 when
// it is off.
constexpr std::size_t kFlagsOffset = 5;

// Decrypt takes a span of characters, so the password view is wrapped without copying.
std::span<const char16_t> Span(std::u16string_view text) { return {text.data(), text.size()}; }

class KeyfileProtectionTest : public ::testing::Test {
 protected:
  // Console and size come from here; the box positions in KeyfileTestSupport assume this 100 x 30
  // window.
  Vorlane::ScriptedPlatform platform{kWidth, kHeight};
  Vorlane::ScriptedConsole& console = platform.console;
  TempFolder temp;
  // Declared after temp, so the working folder is changed only once that folder exists; relative
  // keyfile answers resolve there.
  WorkingFolder cwd{temp.Native()};
  // Held for the whole test, so saves and Decrypt calls use VaultTest::kCheapCosts.
  EncryptionEngine::ScopedCostsForTesting cheap{VaultTest::kCheapCosts};

  void SetUp() override {
    // Program state is global, so it is cleared on both sides of each test to keep tests
    // independent.
    VaultTest::ResetAppState();
    temp.Write("my.key", "abc");
    // Differs from my.key by one byte, giving a wrong keyfile whose digest is close but not equal.
    temp.Write("other.key", "abd");
    Program::s_vaultPath = temp.Path("work.vault");
    Program::s_vaultName = u"work.vault";
    Program::s_vaultPassword = VaultTest::Chars(kPassword);
    // Not saved yet: the switch's save must carry it along.
    Program::s_automaticSave = false;
    // Not saved yet, so finding it after a reload proves that the switch's own save wrote it.
    Program::s_entries.push_back(TestEntry(u"Mail").Secret({1, 2, 3, 4, 5}).Build());
  }
  void TearDown() override { VaultTest::ResetAppState(); }

  // The state of an unlocked vault protected by my.key.
  void StartProtected() {
    // Sets only memory, with no file written; tests that check the disk rely on work.vault not
    // existing until a save.
    Program::s_keyfileEnabled = true;
    Program::s_activeKeyfileHash = Program::ComputeKeyfileDigest(temp.Path("my.key"));
  }

  Vorlane::SecureBytes VaultImage() const { return Vorlane::ReadRegularFile(temp.Path("work.vault")); }

  std::string HeldDigest() const {
    // Lets a missing digest be compared as a string, next to the hex of a held one.
    return Program::s_activeKeyfileHash ? Hex(*Program::s_activeKeyfileHash) : std::string("none");
  }

  void BlockSaves() { blocker.Block(); }
  void UnblockSaves() { blocker.Unblock(); }
  // Built from the vault's native path; temp is declared earlier, so it is ready when this member
  // is initialised.
  TestSupport::SaveBlocker blocker{temp.NativePath("work.vault")};
};

TEST_F(KeyfileProtectionTest, SwitchingOnSavesAVaultThatOpensOnlyWithTheKeyfile) {
  // The only answer the switching-on flow needs: a keyfile path relative to the working folder.
  console.QueueKeys(u"my.key\r");
  Program::ToggleKeyfileProtection();

  EXPECT_TRUE(Program::s_keyfileEnabled);
  EXPECT_EQ(HeldDigest(), kAbcDigest);
  EXPECT_EQ(console.TextColor(console.FindRow(u"  Keyfile protection enabled."), u"Keyfile protection enabled."), ConsoleColor::Green);
  // No leftover events means the flow read exactly the queued keys and asked nothing more.
  EXPECT_EQ(console.PendingEvents(), 0u);

  const Vorlane::SecureBytes image = VaultImage();
  ASSERT_GT(image.size(), kFlagsOffset);
  EXPECT_EQ(image.data()[kFlagsOffset], 0x01);
  EXPECT_TRUE(EncryptionEngine::RequiresKeyfile(image.view()));

  const Vorlane::SecureBytes right = Program::ComputeKeyfileDigest(temp.Path("my.key"));
  const Vorlane::SecureBytes wrong = Program::ComputeKeyfileDigest(temp.Path("other.key"));
  // Neither no keyfile nor the wrong one opens the file, so the password alone no longer decrypts
  // it.
  EXPECT_THROW(EncryptionEngine::Decrypt(image.view(), Span(kPassword), {}), Vorlane::CryptographicError);
  EXPECT_THROW(EncryptionEngine::Decrypt(image.view(), Span(kPassword), wrong.view()), Vorlane::CryptographicError);
  const Vorlane::SecureBytes contents = EncryptionEngine::Decrypt(image.view(), Span(kPassword), right.view());

  // The entry that was not saved before went into the file with the switch.
  Program::UnloadVault();
  // Reloading the decrypted contents shows that the unsaved entry went out with the switch.
  Program::LoadVaultPlaintext(contents.view());
  ASSERT_EQ(Program::s_entries.size(), 1u);
  EXPECT_EQ(Program::s_entries[0].Name(), u"Mail");
}

TEST_F(KeyfileProtectionTest, SwitchingOffAsksThePasswordAgainAndSavesWithoutTheKeyfile) {
  StartProtected();
  // After each wrong password, a red popup waits for one key; 'x' and 'y' dismiss those popups
  // before the next try.
  console.QueueKeys(u"wrong\rx");
  console.QueueKeys(u"correct hors\ry");
  console.QueueKeys(u"correct horse\r");
  Program::ToggleKeyfileProtection();

  EXPECT_FALSE(Program::s_keyfileEnabled);
  EXPECT_EQ(HeldDigest(), "none");
  EXPECT_EQ(console.PendingEvents(), 0u);
  EXPECT_EQ(console.TextColor(console.FindRow(u"  Keyfile protection disabled. Password-only unlock is now active."), u"Keyfile protection disabled. Password-only unlock is now active."),
            ConsoleColor::Green);

  const Vorlane::SecureBytes image = VaultImage();
  ASSERT_GT(image.size(), kFlagsOffset);
  // Flag byte cleared and the password alone decrypts, so the keyfile is no longer part of the
  // key.
  EXPECT_EQ(image.data()[kFlagsOffset], 0x00);
  EXPECT_FALSE(EncryptionEngine::RequiresKeyfile(image.view()));
  const Vorlane::SecureBytes contents = EncryptionEngine::Decrypt(image.view(), Span(kPassword), {});
  EXPECT_FALSE(contents.empty());
}

TEST_F(KeyfileProtectionTest, WrongPasswordShowsARedPopupAndChangesNothing) {
  StartProtected();
  console.QueueKeys(u"wrong\r");
  // The script runs out while the popup waits for its key, so the call ends by throwing and the
  // popup is left on screen to inspect.
  EXPECT_THROW(Program::ToggleKeyfileProtection(), Vorlane::ScriptExhaustedError);
  const int row = console.FindRow(u"Incorrect vault password. Keyfile protection was not changed.");
  ASSERT_GE(row, 0);
  EXPECT_EQ(console.TextColor(row, u"Incorrect vault password. Keyfile protection was not changed."),
            ConsoleColor::Red);
  // The box title is still drawn behind the popup.
  EXPECT_GE(console.FindRow(u"DISABLE KEYFILE"), 0);

  // Several wrong answers, then Esc at the password popup: still protected.
  console.QueueKeys(u"wrong\rxagain\rx");
  // Esc at the password prompt ends the flow after any number of failed tries, without a change.
  console.QueueKey(Key::Escape);
  Program::ToggleKeyfileProtection();
  EXPECT_TRUE(Program::s_keyfileEnabled);
  EXPECT_EQ(HeldDigest(), kAbcDigest);
  // No save ran, so the file the fixture never wrote still does not exist.
  EXPECT_FALSE(temp.Exists("work.vault"));
}

TEST_F(KeyfileProtectionTest, EscLeavesStateAndFileUntouched) {
  // Known contents, so any write by a cancelled switch would show up.
  temp.Write("work.vault", "the vault as it was");
  // The second round starts from the first round's state, then switches protection on before
  // cancelling.
  for (const bool protectedBefore : {false, true}) {
    SCOPED_TRACE(protectedBefore);
    if (protectedBefore) StartProtected();
    const std::string digestBefore = HeldDigest();
    console.QueueKeys(u"typed");
    // Esc in the middle of an answer drops the typed text as well.
    console.QueueKey(Key::Escape);
    Program::ToggleKeyfileProtection();
    EXPECT_EQ(Program::s_keyfileEnabled, protectedBefore);
    EXPECT_EQ(HeldDigest(), digestBefore);
    EXPECT_EQ(console.PendingEvents(), 0u);
    EXPECT_EQ(temp.Read("work.vault"), "the vault as it was");
  }
}

TEST_F(KeyfileProtectionTest, FailedSaveWhileSwitchingOnLeavesProtectionOff) {
  // Every save from here on fails, which reaches the error path of the switch.
  BlockSaves();
  // A keyfile generated for the switch stays even though the save fails.
  console.QueueKeys(u"knew.key\r");
  // The error screen waits for one key before returning.
  console.QueueKey(Key::Enter);  // the key WaitForBack waits for
  Program::ToggleKeyfileProtection();

  EXPECT_FALSE(Program::s_keyfileEnabled);
  // A failed save leaves protection off and clears the digest, matching the file that was never
  // written.
  EXPECT_EQ(HeldDigest(), "none");
  EXPECT_EQ(console.PendingEvents(), 0u);
  const int row = console.FindRow(u"  Error: Could not enable keyfile protection: ");
  ASSERT_GE(row, 0);
  EXPECT_EQ(console.TextColor(row, u"Error: Could not enable keyfile protection: "), ConsoleColor::Red);
  EXPECT_GE(console.FindRow(u"  Press any key to return...", row), 0);
  EXPECT_FALSE(temp.Exists("work.vault"));
  // The generated keyfile is expected as new.key, holding 32 bytes, even though the vault save
  // failed.
  EXPECT_EQ(temp.Read("new.key").size(), 32u);
}

TEST_F(KeyfileProtectionTest, FailedSaveWhileSwitchingOffKeepsTheKeyfile) {
  StartProtected();
  BlockSaves();
  console.QueueKeys(u"correct horse\r");
  console.QueueKey(Key::Enter);
  Program::ToggleKeyfileProtection();

  EXPECT_TRUE(Program::s_keyfileEnabled);
  // Failure in the off direction keeps the keyfile and its digest, so memory still matches the
  // protected state.
  EXPECT_EQ(HeldDigest(), kAbcDigest);
  const int row = console.FindRow(u"  Error: Could not disable keyfile protection: ");
  ASSERT_GE(row, 0);
  EXPECT_EQ(console.TextColor(row, u"Error: Could not disable keyfile protection: "), ConsoleColor::Red);
  EXPECT_FALSE(temp.Exists("work.vault"));

  // Later saves still write a keyfile-protected vault.
  UnblockSaves();
  // With saves allowed again, an ordinary save still writes the flag, because the failed switch
  // left protection on.
  Program::SaveVault();
  const Vorlane::SecureBytes image = VaultImage();
  ASSERT_GT(image.size(), kFlagsOffset);
  EXPECT_EQ(image.data()[kFlagsOffset], 0x01);
}

// Another program saved the vault file since this window did, and the user
// keeps that file at the save's question: the switch is undone in either
// direction and says so, rather than that the save failed or that changes
// were kept.
TEST_F(KeyfileProtectionTest, KeepingAnotherProgramsVaultFileSwitchesBack) {
  // Turns on the question about a vault file changed by another program while this object is in
  // scope.
  const Program::ScopedChangedVaultQuestion ask;
  for (const bool protectedBefore : {false, true}) {
    SCOPED_TRACE(protectedBefore);
    console.Clear();
    if (protectedBefore) StartProtected();
    // Deleting the file and forgetting its recorded digest lets SaveVault write it as new, so the
    // digest of this window's save is the one kept.
    std::filesystem::remove(temp.NativePath("work.vault"));
    Program::s_vaultFileDigest.reset();
    Program::SaveVault();
    // Overwriting after the save makes the file differ from what this window last wrote.
    temp.Write("work.vault", "another program's vault");
    // The answer depends on direction: the password to switch off, or a keyfile to switch on. Then
    // "n" keeps the other program's file, and Enter leaves the error screen.
    console.QueueKeys(protectedBefore ? u"correct horse\r" : u"my.key\r");
    console.QueueKeys(u"n");
    console.QueueKey(Key::Enter);
    Program::ToggleKeyfileProtection();

    // The switch is undone, so protection is back to how it was before the call.
    EXPECT_EQ(Program::s_keyfileEnabled, protectedBefore);
    EXPECT_EQ(HeldDigest(), protectedBefore ? std::string(kAbcDigest) : "none");
    EXPECT_EQ(console.PendingEvents(), 0u);
    const std::u16string said = u"  Error: " + std::u16string(protectedBefore ? Program::kSwitchedBackOn
                                                                              : Program::kSwitchedBackOff);
    EXPECT_GE(console.FindRow(said), 0) << Vorlane::Utf16ToUtf8(console.BufferText());
    // The general "changes not saved" message must not appear alongside the switched-back message.
    EXPECT_EQ(console.FindRow(Program::kChangesNotSavedMessage), -1);
    EXPECT_EQ(temp.Read("work.vault"), "another program's vault");
  }
}

// The file on the disk is protected once the save succeeded; a console that
// fails afterwards must not make the state in memory say otherwise.
TEST_F(KeyfileProtectionTest, ConsoleFailureAfterTheSaveKeepsTheSwitch) {
  console.QueueKeys(u"my.key\r");
  // Only clearing the console fails, so the save has already succeeded when the status screen
  // throws.
  console.FailAlways(ConsoleOp::Clear);  // the status screen's first step
  EXPECT_THROW(Program::ToggleKeyfileProtection(), Vorlane::ConsoleError);
  EXPECT_TRUE(Program::s_keyfileEnabled);
  EXPECT_EQ(HeldDigest(), kAbcDigest);
  EXPECT_EQ(VaultImage().data()[kFlagsOffset], 0x01);
}

TEST_F(KeyfileProtectionTest, RefusedWithoutAnUnlockedVault) {
  // Without a password the vault counts as locked.
  Program::s_vaultPassword.reset();
  try {
    Program::ToggleKeyfileProtection();
    FAIL() << "expected InvalidOperationError";
  } catch (const Vorlane::InvalidOperationError& e) {
    EXPECT_EQ(e.Message(), u"Vault is not unlocked.");
  }
  EXPECT_FALSE(Program::s_keyfileEnabled);
  // The refusal comes before any prompt, so not a single key is read.
  EXPECT_EQ(console.CallCount(ConsoleOp::ReadKey), 0);
}

}  // namespace
