/*
 * Drives the clear-vault screen with a scripted console and a random source whose 32-bit draws are
 * fixed, so the four-digit code it shows is known in advance. Each test queues keys, runs
 * ClearVaultEntries once, and then reads the screen rows and colours, the recorded sleeps, the
 * save count and whether the first entry's secret bytes were zeroed. One test writes a real vault
 * file with cheap key costs and decrypts it back to prove the cleared vault was saved.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "kit/ScriptedConsole.h"
#include "kit/Seams.h"
#include "platform/FileSystem.h"
#include "crypto/Random.h"
#include "screens/ClearVault.h"
#include "screens/ScreenTestSupport.h"
#include "support/EntryBuilder.h"
#include "support/TempFolder.h"
#include "vault/AppState.h"
#include "vault/EncryptionEngine.h"
#include "vault/VaultContents.h"
#include "vault/VaultTestSupport.h"

namespace {

using TestSupport::TestEntry;

using namespace Program;
using Vorlane::ConsoleColor;
using Vorlane::ScriptedPlatform;
namespace Key = Vorlane::ConsoleKey;

// A random source whose successive 32-bit draws are the given numbers; the
// longer requests of a save (salt, nonce) get a plain counting pattern.
Vorlane::ScopedRandomSource DrawsOf(std::vector<std::uint32_t> draws) {
  // The list sits behind a shared pointer so every copy of the lambda takes from the same queue.
  auto queue = std::make_shared<std::vector<std::uint32_t>>(std::move(draws));
  return Vorlane::ScopedRandomSource([queue](std::span<std::uint8_t> out) {
    // Only 4-byte requests count as draws; any other length gets bytes 1, 2, 3 and so on.
    if (out.size() != 4) {
      for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(i + 1);
      return;
    }
    // In a void lambda the assertion fails the test and returns, so no byte is written.
    ASSERT_FALSE(queue->empty()) << "more random draws than expected";
    const std::uint32_t value = queue->front();
    queue->erase(queue->begin());
    // Big-endian: a draw of 7 becomes bytes 00 00 00 07.
    out[0] = static_cast<std::uint8_t>(value >> 24);
    out[1] = static_cast<std::uint8_t>(value >> 16);
    out[2] = static_cast<std::uint8_t>(value >> 8);
    out[3] = static_cast<std::uint8_t>(value);
  });
}

// The pointer kept from SecretBytes stays valid after the entry leaves s_entries, so zeroing can
// still be checked.
bool AllZero(const std::shared_ptr<Vorlane::SecureBytes>& secret) {
  return std::all_of(secret->begin(), secret->end(), [](std::uint8_t b) { return b == 0; });
}

class ClearVaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ScreenTest::OpenVaultInMemory();
    s_entries.push_back(TestEntry(u"Mail").Secret({1, 2, 3, 4, 5}).Build());
    s_entries.push_back(TestEntry(u"Bank").Secret({9, 8, 7}).Build());
    // Taken before any run, for the same reason.
    secret_ = s_entries[0].SecretBytes();
  }
  void TearDown() override { VaultTest::ResetAppState(); }

  std::shared_ptr<Vorlane::SecureBytes> secret_;
};

TEST_F(ClearVaultTest, ShowsTheCodeWithLeadingZerosAndItsWarnings) {
  // A draw of 7 is shown as 0007: the code is padded to four digits.
  auto random = DrawsOf({7});
  ScriptedPlatform platform(80, 25);
  auto& console = platform.console;
  console.QueueKey(Key::Escape);

  ClearVaultEntries();

  const std::vector<std::u16string> expected = {
      u"",
      u"  WARNING: This will permanently delete all TOTP entries",
      u"  from the current vault.",
      u"",
      u"  Confirmation password: 0007",
      u"",
      u"  Type the 4-digit password exactly to clear the vault.",
      u"  Press ESC to cancel.",
      u"",
      u"  Password:"};
  EXPECT_NE(console.Row(2).find(u"CLEAR VAULT"), std::u16string::npos);
  // The expected lines start at row 4, below the title on row 2.
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(console.Row(4 + static_cast<int>(i)), expected[i]) << i;
  EXPECT_EQ(console.TextColor(5, u"WARNING"), ConsoleColor::Red);
  EXPECT_EQ(console.TextColor(6, u"from the current vault."), ConsoleColor::Red);
  EXPECT_EQ(console.Model().At(2, 8).Attribute, Vorlane::kDefaultAttribute);
  EXPECT_EQ(console.TextColor(10, u"Type the"), ConsoleColor::DarkGray);
  EXPECT_EQ(console.TextColor(11, u"Press ESC"), ConsoleColor::DarkGray);
  // Esc: nothing changes, no message.
  EXPECT_EQ(s_entries.size(), 2u);
  EXPECT_FALSE(AllZero(secret_));
  EXPECT_EQ(console.FindRow(u"Error"), -1);
}

TEST_F(ClearVaultTest, TheAnswerMustMatchExactlyOnceTrimmed) {
  struct Case {
    const char* name;
    std::uint32_t draw;
    std::u16string typed;
    bool clears;
  };
  const std::vector<Case> cases = {
      {"leading zeros typed", 7, u"0007", true},
      {"leading zeros left out", 7, u"7", false},
      {"spaces around", 42, u"  0042 ", true},
      {"space inside", 42, u"00 42", false},
      {"wrong code", 1234, u"4321", false},
      {"empty answer", 1234, u"", false},
      {"largest code", 9999, u"9999", true},
      // Draws from the incomplete last block of the 32-bit space are refused
      // and drawn again, so the codes carry no bias.
      {"biased draw skipped", 4294967295u, u"0005", true},
  };
  for (const Case& c : cases) {
    ScreenTest::OpenVaultInMemory();
    s_entries.push_back(TestEntry(u"Mail").Secret({1, 2, 3, 4, 5}).Build());
    const auto secret = s_entries[0].SecretBytes();
    // The all-ones draw is refused and 5 is drawn next, giving 0005.
    auto random = c.draw == 4294967295u ? DrawsOf({c.draw, 5}) : DrawsOf({c.draw});
    ScreenTest::SaveCounter saves;
    ScriptedPlatform platform(80, 25);
    auto& console = platform.console;
    console.QueueKeys(c.typed + u"\r");
    // A failed match shows an error that waits for a key, so one more is queued.
    if (!c.clears) console.QueueKey(u'x', u'x');

    ClearVaultEntries();

    EXPECT_EQ(console.PendingEvents(), 0u) << c.name;
    EXPECT_EQ(s_entries.empty(), c.clears) << c.name;
    EXPECT_EQ(AllZero(secret), c.clears) << c.name;
    EXPECT_EQ(saves.Count(), c.clears ? 1 : 0) << c.name;
    if (c.clears) {
      EXPECT_EQ(console.Row(5), u"  All TOTP entries were deleted from the vault.") << c.name;
      EXPECT_EQ(console.TextColor(5, u"All TOTP entries"), ConsoleColor::Green) << c.name;
      // Success pauses once, for 500 ms.
      EXPECT_EQ(platform.clock.Sleeps(), std::vector<int>{500}) << c.name;
    } else {
      const int error = console.FindRow(u"  Error: Confirmation password did not match. Vault was not cleared.");
      EXPECT_GT(error, 0) << c.name;
      EXPECT_EQ(console.TextColor(error, u"Error:"), ConsoleColor::Red) << c.name;
      EXPECT_EQ(console.FindRow(u"  Press any key to return..."), error + 2) << c.name;
    }
  }
}

TEST_F(ClearVaultTest, EscChangesNothing) {
  auto random = DrawsOf({1234});
  ScreenTest::SaveCounter saves;
  ScriptedPlatform platform(80, 25);
  platform.console.QueueKeys(u"12");
  platform.console.QueueKey(Key::Escape);

  ClearVaultEntries();

  EXPECT_EQ(s_entries.size(), 2u);
  EXPECT_FALSE(AllZero(secret_));
  EXPECT_EQ(saves.Count(), 0);
  EXPECT_EQ(platform.console.FindRow(u"Error"), -1);
  EXPECT_TRUE(platform.clock.Sleeps().empty());
}

TEST_F(ClearVaultTest, AnEmptyVaultHasNothingToClear) {
  s_entries.clear();
  // With no draws queued, any draw trips the assertion in the source.
  auto random = DrawsOf({});  // no code may be drawn
  ScreenTest::SaveCounter saves;
  ScriptedPlatform platform(80, 25);
  platform.console.QueueKey(u'x', u'x');

  ClearVaultEntries();

  EXPECT_EQ(platform.console.Row(5), u"  The vault contains no TOTP entries.");
  EXPECT_EQ(platform.console.TextColor(5, u"The vault"), ConsoleColor::Yellow);
  EXPECT_EQ(platform.console.Row(7), u"  Press any key to return...");
  EXPECT_EQ(saves.Count(), 0);
  EXPECT_EQ(platform.console.PendingEvents(), 0u);
}

TEST_F(ClearVaultTest, EveryVisitDrawsANewCode) {
  // Two visits take the two draws in order.
  auto random = DrawsOf({3141, 2718});
  for (const char16_t* shown : {u"  Confirmation password: 3141", u"  Confirmation password: 2718"}) {
    ScriptedPlatform platform(80, 25);
    platform.console.QueueKey(Key::Escape);
    ClearVaultEntries();
    EXPECT_EQ(platform.console.Row(8), shown);
  }
}

TEST_F(ClearVaultTest, SavedEvenWithAutomaticSaveOff) {
  // Cheap costs keep the real save and the decryption below quick.
  EncryptionEngine::ScopedCostsForTesting cheap(VaultTest::kCheapCosts);
  TestSupport::TempFolder dir;
  s_vaultPath = dir.Child(u"work.vault");
  s_automaticSave = false;
  auto random = DrawsOf({815});
  ScriptedPlatform platform(80, 25);
  platform.console.QueueKeys(u"0815\r");

  ClearVaultEntries();

  ASSERT_TRUE(s_entries.empty());
  EXPECT_TRUE(AllZero(secret_));
  // Decrypted with the password set by OpenVaultInMemory, then loaded into a freshly reset state,
  // so every value checked comes from the file.
  const Vorlane::SecureBytes image = Vorlane::ReadRegularFile(s_vaultPath);
  const Vorlane::SecureBytes contents =
      EncryptionEngine::Decrypt(image.view(), std::u16string_view(u"correct horse"), {});
  VaultTest::ResetAppState();
  LoadVaultPlaintext(contents.view());
  EXPECT_TRUE(s_entries.empty());
  EXPECT_EQ(s_vaultName, u"work.vault");
  // The automatic-save setting is stored as it was: off.
  EXPECT_FALSE(s_automaticSave);
}

TEST_F(ClearVaultTest, AFailedSaveIsReported) {
  s_vaultPassword.reset();  // the real save refuses before any derivation
  auto random = DrawsOf({2024});
  ScriptedPlatform platform(80, 25);
  platform.console.QueueKeys(u"2024\r");
  // For the error's "Press any key" prompt.
  platform.console.QueueKey(u'x', u'x');

  ASSERT_NO_THROW(ClearVaultEntries());

  EXPECT_GT(platform.console.FindRow(u"  Error: Vault is not unlocked."), 0);
  EXPECT_GT(platform.console.FindRow(u"  Press any key to return..."), 0);
  EXPECT_EQ(platform.console.FindRow(u"All TOTP entries were deleted"), -1);
  // The entries are gone from memory; their secrets are zeroed.
  EXPECT_TRUE(s_entries.empty());
  EXPECT_TRUE(AllZero(secret_));
  EXPECT_EQ(platform.console.PendingEvents(), 0u);
}

}  // namespace
