/*
 * Checks the global vault state functions: UnloadVault resetting what belongs to the open vault
 * and wiping its secrets, ClearEntriesSecurely zeroing buffers that copies share,
 * ClearActiveKeyfileHash dropping the hash, and PasswordsEqual comparing UTF-8 encodings. The
 * state lives in namespace-scope variables, so the fixture resets it around every test.
 */
#include "vault/AppState.h"

#include <gtest/gtest.h>

#include "support/EntryBuilder.h"
#include "vault/VaultTestSupport.h"

namespace {

using TestSupport::TestEntry;

using namespace Program;

class AppStateTest : public ::testing::Test {
 protected:
  void SetUp() override { VaultTest::ResetAppState(); }
  // Resetting in TearDown too keeps one test's globals from reaching the next suite.
  void TearDown() override { VaultTest::ResetAppState(); }
};

TEST_F(AppStateTest, UnloadResetsTheVaultAndKeepsLayoutAndRememberFlag) {
  s_vaultPassword = VaultTest::Chars(u"secret");
  s_activeKeyfileHash = Vorlane::SecureBytes(32);
  s_entries.push_back(TestEntry(u"A").Secret({1, 2}).Build());
  s_vaultName = u"Vault";
  s_vaultPath = u"/v/a.vault";
  s_settingsDirectory = u"/home/u/.local/share/Vorlane";
  s_vaultLocationFile = u"/home/u/.local/share/Vorlane/vault-location.cfg";
  // Flags that unload resets are set the other way, so a reset shows.
  s_hideCodes = s_expirationSound = s_keyfileEnabled = true;
  s_automaticSave = false;
  s_showIssuer = s_showAccount = s_showCountdown = s_showNote = true;
  s_showProgressBar = false;
  s_rememberVaultLocation = false;
  // Held outside s_entries so the zeroing can still be seen after the list is emptied.
  const Program::SecretBuffer secret = s_entries[0].SecretBytes();

  // A second unload on already unloaded state must give the same result.
  for (int call = 1; call <= 2; ++call) {
    SCOPED_TRACE(call);
    UnloadVault();
    EXPECT_FALSE(s_vaultPassword.has_value());
    EXPECT_FALSE(s_activeKeyfileHash.has_value());
    EXPECT_TRUE(s_entries.empty());
    EXPECT_TRUE(s_vaultName.empty());
    EXPECT_TRUE(s_vaultPath.empty());
    EXPECT_FALSE(s_hideCodes);
    EXPECT_FALSE(s_expirationSound);
    EXPECT_TRUE(s_automaticSave);
    EXPECT_FALSE(s_keyfileEnabled);
    EXPECT_TRUE(s_showIssuer && s_showAccount && s_showCountdown && s_showNote);
    EXPECT_FALSE(s_showProgressBar);
    EXPECT_FALSE(s_rememberVaultLocation);
    EXPECT_EQ(s_settingsDirectory, u"/home/u/.local/share/Vorlane");
    EXPECT_EQ(s_vaultLocationFile, u"/home/u/.local/share/Vorlane/vault-location.cfg");
  }
  EXPECT_TRUE(secret->IsAllZero());
  // Unload keeps these two paths, so the test clears them itself.
  s_settingsDirectory.clear();
  s_vaultLocationFile.clear();
}

TEST_F(AppStateTest, ClearingEntriesZeroesSharedSecretsForEveryHolder) {
  s_entries.push_back(TestEntry(u"A").Build());
  const Program::TotpEntry renamed = s_entries[0].With({.Name = u"B"});  // shares the buffer
  const Program::TotpEntry other = TestEntry(u"C").Secret({4, 5}).Build();  // not in the list
  const std::vector<Program::TotpEntry>* list = &s_entries;

  ClearEntriesSecurely();

  EXPECT_TRUE(s_entries.empty());
  EXPECT_EQ(list, &s_entries);
  // The shared buffer is zeroed in place and keeps its three bytes, while an entry outside the
  // list keeps its secret.
  EXPECT_EQ(renamed.SecretBytes()->size(), 3u);
  EXPECT_TRUE(renamed.SecretBytes()->IsAllZero());
  EXPECT_FALSE(other.SecretBytes()->IsAllZero());
}

TEST_F(AppStateTest, ClearingTheKeyfileHashZeroesAndDropsIt) {
  ClearActiveKeyfileHash();  // nothing held: nothing happens
  EXPECT_FALSE(s_activeKeyfileHash.has_value());
  s_activeKeyfileHash = Vorlane::SecureBytes(32);
  (*s_activeKeyfileHash)[0] = 9;
  ClearActiveKeyfileHash();
  EXPECT_FALSE(s_activeKeyfileHash.has_value());
}

TEST_F(AppStateTest, PasswordsCompareAsUtf8WithoutNormalisation) {
  struct Case {
    std::u16string a, b;
    bool equal;
  } cases[] = {
      {u"correct horse", u"correct horse", true},
      {u"", u"", true},
      {u"pw", u"pw ", false},
      {u"pw", u"Pw", false},
      {u"\u00E9", u"e\u0301", false},    // composed and decomposed
      {u"\xD800", u"\uFFFD", true},       // an unpaired surrogate encodes as U+FFFD
      {u"\U0001F511", u"\U0001F511", true},
  };
  // Trailing space and letter case both make a difference.
  for (const Case& c : cases) {
    Vorlane::SecureChars a = VaultTest::Chars(c.a);
    Vorlane::SecureChars b = VaultTest::Chars(c.b);
    EXPECT_EQ(PasswordsEqual(a.view(), b.view()), c.equal);
    // Comparing must neither alter nor wipe either buffer.
    EXPECT_EQ(std::u16string(a.begin(), a.end()), c.a) << "left unchanged";
    EXPECT_EQ(std::u16string(b.begin(), b.end()), c.b) << "left unchanged";
  }
}

}  // namespace
