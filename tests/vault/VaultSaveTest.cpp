#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>

#include "crypto/Sha256.h"
#include "kit/Seams.h"
#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "support/EntryBuilder.h"
#include "support/FifoGuard.h"
#include "support/TempFolder.h"
#include "vault/AppState.h"
#include "vault/BinaryWriter.h"
#include "vault/EncryptionEngine.h"
#include "vault/VaultContents.h"
#include "vault/VaultFile.h"
#include "vault/VaultTestSupport.h"

namespace {

using TestSupport::TestEntry;

using namespace Program;

std::vector<std::uint8_t> FileBytes(const std::u16string& path) {
  const Vorlane::SecureBytes bytes = Vorlane::ReadRegularFile(path);
  return {bytes.begin(), bytes.end()};
}

unsigned ModeOf(const std::string& native) {
  struct stat st {};
  if (::lstat(native.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777u;
}

std::string Native(const std::u16string& path) { return Vorlane::Utf16ToUtf8(path); }

class VaultSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VaultTest::ResetAppState();
    vaultPath_ = dir_.Child(u"nested/deeper/work.vault");
    s_vaultPath = vaultPath_;
    s_vaultName = u"Work";
    s_vaultPassword = VaultTest::Chars(u"pw");
    s_entries.push_back(TestEntry(u"Mail").Secret({1, 2, 3, 4, 5}).Build());
  }
  void TearDown() override { VaultTest::ResetAppState(); }

  // Opens the file at the vault path as the unlock flow would, into a clean state.
  void Reopen(std::u16string_view password, std::span<const std::uint8_t> digest = {}) {
    Vorlane::StampedFile file = Vorlane::ReadStampedRegularFile(vaultPath_, kMaxVaultFileBytes);
    const bool needsKeyfile = EncryptionEngine::RequiresKeyfile(file.bytes.view());
    const Vorlane::SecureBytes contents = EncryptionEngine::Decrypt(
        file.bytes.view(), password, needsKeyfile ? digest : std::span<const std::uint8_t>{});
    VaultTest::ResetAppState();
    s_vaultPath = vaultPath_;
    s_vaultFileStamp = VaultFileStamp{file.stamp, Vorlane::Sha256(file.bytes.view())};
    LoadVaultPlaintext(contents.view());
  }

  EncryptionEngine::ScopedCostsForTesting cheap_{VaultTest::kCheapCosts};
  TestSupport::TempFolder dir_;
  std::u16string vaultPath_;
};

TEST_F(VaultSaveTest, SaveCreatesPrivateFolderAndFileThatReopen) {
  const mode_t previous = ::umask(0022);
  SaveVault();
  ::umask(previous);
  EXPECT_EQ(ModeOf(Native(vaultPath_)), 0600u);
  EXPECT_EQ(ModeOf(Native(dir_.Child(u"nested"))), 0700u);
  EXPECT_EQ(ModeOf(Native(dir_.Child(u"nested/deeper"))), 0700u);
  EXPECT_FALSE(Vorlane::FileExists(vaultPath_ + u".tmp"));

  const std::vector<std::uint8_t> first = FileBytes(vaultPath_);
  SaveVault();
  const std::vector<std::uint8_t> second = FileBytes(vaultPath_);
  EXPECT_NE(first, second) << "every save draws a new salt and nonce";

  Reopen(u"pw");
  EXPECT_EQ(s_vaultName, u"Work");
  ASSERT_EQ(s_entries.size(), 1u);
  EXPECT_EQ(s_entries[0].Name(), u"Mail");
}

TEST_F(VaultSaveTest, NotUnlockedWritesNothing) {
  s_vaultPassword.reset();
  try {
    SaveVault();
    FAIL();
  } catch (const Vorlane::InvalidOperationError& error) {
    EXPECT_EQ(error.Message(), u"Vault is not unlocked.");
  }
  EXPECT_FALSE(Vorlane::DirectoryExists(dir_.Child(u"nested")));
}

TEST_F(VaultSaveTest, KeyfileFlagWithoutDigestIsRefused) {
  s_keyfileEnabled = true;
  try {
    SaveVault();
    FAIL();
  } catch (const Vorlane::InvalidOperationError& error) {
    EXPECT_EQ(error.Message(), u"Keyfile protection is enabled but no keyfile is loaded.");
  }
  EXPECT_TRUE(Vorlane::DirectoryExists(dir_.Child(u"nested/deeper")));
  EXPECT_FALSE(Vorlane::FileExists(vaultPath_));
  EXPECT_FALSE(Vorlane::FileExists(vaultPath_ + u".tmp"));
}

TEST_F(VaultSaveTest, DigestIsUsedExactlyWhileKeyfileProtectionIsOn) {
  const std::vector<std::uint8_t> digest(32, 0x42);
  s_activeKeyfileHash = Vorlane::SecureBytes(std::span<const std::uint8_t>(digest));
  SaveVault();  // flag off, digest still held: not used
  EXPECT_FALSE(EncryptionEngine::RequiresKeyfile(Vorlane::ReadRegularFile(vaultPath_).view()));
  Reopen(u"pw");

  s_vaultPassword = VaultTest::Chars(u"pw");
  s_keyfileEnabled = true;
  s_activeKeyfileHash = Vorlane::SecureBytes(std::span<const std::uint8_t>(digest));
  SaveVault();
  EXPECT_TRUE(EncryptionEngine::RequiresKeyfile(Vorlane::ReadRegularFile(vaultPath_).view()));
  Reopen(u"pw", digest);
  EXPECT_EQ(s_entries.size(), 1u);
}

TEST_F(VaultSaveTest, FailedWriteLeavesOldFileAndStateUnchanged) {
  SaveVault();
  const std::vector<std::uint8_t> before = FileBytes(vaultPath_);
  Vorlane::CreateDirectories(vaultPath_ + u".tmp");  // the temporary file cannot be created
  s_entries.push_back(TestEntry(u"New").Secret({9}).Build());

  EXPECT_THROW(SaveVault(), Vorlane::IoError);

  EXPECT_EQ(FileBytes(vaultPath_), before);
  EXPECT_EQ(s_entries.size(), 2u);
  EXPECT_EQ(s_vaultName, u"Work");
  ASSERT_TRUE(s_vaultPassword.has_value());
  EXPECT_EQ(std::u16string(s_vaultPassword->begin(), s_vaultPassword->end()), u"pw");
}

TEST_F(VaultSaveTest, SymlinkAtTheTemporaryNameIsNotFollowed) {
  SaveVault();
  const std::vector<std::uint8_t> before = FileBytes(vaultPath_);
  const std::string victim = dir_.Native() + "/victim";
  std::ofstream(victim) << "untouched";
  ASSERT_EQ(::symlink(victim.c_str(), Native(vaultPath_ + u".tmp").c_str()), 0);

  EXPECT_THROW(SaveVault(), Vorlane::IoError);

  std::ifstream in(victim);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "untouched");
  EXPECT_EQ(FileBytes(vaultPath_), before);
}

TEST_F(VaultSaveTest, StateBeyondTheReadersLimitsIsNotWritten) {
  struct Case {
    const char* name;
    std::function<void()> breakLimit;
  } cases[] = {
      {"blank name", [] { s_vaultName = u"   "; }},
      {"name of 101", [] { s_vaultName = std::u16string(101, u'n'); }},
      {"secret of 1025",
       [] { s_entries.push_back(TestEntry(u"Long").Secret(std::vector<std::uint8_t>(1025, 1)).Build()); }},
      {"empty secret", [] { s_entries.push_back(TestEntry(u"Empty").Secret({}).Build()); }},
      {"blank entry name", [] { s_entries.push_back(TestEntry(u" ").Secret({1}).Build()); }},
      {"digits 5", [] { s_entries.push_back(TestEntry(u"D").Secret({1}).Digits(5).Build()); }},
      {"digits 11", [] { s_entries.push_back(TestEntry(u"D").Secret({1}).Digits(11).Build()); }},
      {"period 4", [] { s_entries.push_back(TestEntry(u"P").Secret({1}).Period(4).Build()); }},
      {"period 301", [] { s_entries.push_back(TestEntry(u"P").Secret({1}).Period(301).Build()); }},
      {"algorithm 3", [] { s_entries.push_back(TestEntry(u"A").Secret({1}).Algorithm(Program::TotpAlgorithm{3}).Build()); }},
      {"100001 entries", [] { s_entries.resize(100001, s_entries[0]); }},
  };
  SaveVault();
  const std::vector<std::uint8_t> before = FileBytes(vaultPath_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VaultTest::ResetAppState();
    s_vaultPath = vaultPath_;
    s_vaultName = u"Work";
    s_vaultPassword = VaultTest::Chars(u"pw");
    s_entries.push_back(TestEntry(u"Mail").Secret({1, 2, 3, 4, 5}).Build());
    c.breakLimit();
    try {
      SaveVault();
      ADD_FAILURE() << "saved";
    } catch (const Vorlane::InvalidOperationError& error) {
      EXPECT_EQ(error.Message().rfind(u"The vault cannot be saved: ", 0), 0u) << Native(error.Message());
    }
    EXPECT_EQ(FileBytes(vaultPath_), before);
  }
}

TEST_F(VaultSaveTest, LongSecretFromAnOldSchemaIsKeptFromBeingSaved) {
  // Schema 3 stores Base32 texts with no upper bound on the decoded length.
  Program::BinaryWriter w;
  w.WriteInt32(3);
  w.WriteBool(false);
  w.WriteBool(false);
  w.WriteInt32(1);
  w.WriteString(u"Long");
  w.WriteString(u"");
  w.WriteString(u"");
  w.WriteString(std::u16string(1640, u'A'));  // 1025 bytes
  w.WriteInt32(6);
  w.WriteInt32(30);
  w.WriteInt32(0);
  w.WriteString(u"");
  const Vorlane::SecureBytes contents = w.Take();
  LoadVaultPlaintext(contents.view());
  ASSERT_EQ(s_entries[0].SecretBytes()->size(), 1025u);
  EXPECT_THROW(SaveVault(), Vorlane::InvalidOperationError);
  EXPECT_FALSE(Vorlane::FileExists(vaultPath_));
}

// A vault kept in a synced folder and opened through a link: the save goes
// to the synced file, and the link stays a link to it.
TEST_F(VaultSaveTest, VaultOpenedThroughALinkIsSavedWhereTheLinkPoints) {
  SaveVault();
  const std::u16string real = vaultPath_;
  vaultPath_ = dir_.Child(u"v.vault");
  ASSERT_EQ(::symlink(Native(real).c_str(), Native(vaultPath_).c_str()), 0);
  Reopen(u"pw");
  s_vaultPassword = VaultTest::Chars(u"pw");
  s_entries.push_back(TestEntry(u"Added").Secret({7}).Build());

  SaveVault();
  SaveVault();  // the stamp of the first save is the target's, so the second goes through too

  struct stat st {};
  ASSERT_EQ(::lstat(Native(vaultPath_).c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_FALSE(Vorlane::FileExists(real + u".tmp"));
  EXPECT_FALSE(Vorlane::FileExists(vaultPath_ + u".tmp"));
  vaultPath_ = real;
  Reopen(u"pw");
  ASSERT_EQ(s_entries.size(), 2u);
  EXPECT_EQ(s_entries[1].Name(), u"Added");
}

// Another window saved the vault after this one opened it: this save
// writes nothing, says why, and keeps the change in memory; so does every
// save after it. Nothing else is compared than what is on the disk.
TEST_F(VaultSaveTest, VaultSavedByAnotherProgramIsNeverOverwritten) {
  SaveVault();
  Reopen(u"pw");
  s_vaultPassword = VaultTest::Chars(u"pw");
  VaultTest::WriteVaultFile(vaultPath_, u"Work", {TestEntry(u"FromB").Secret({4, 2}).Build()}, u"pw");
  const std::vector<std::uint8_t> theirs = FileBytes(vaultPath_);
  s_entries.push_back(TestEntry(u"FromA").Secret({1}).Build());

  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      SaveVault();
      ADD_FAILURE() << "saved over the other program's vault";
    } catch (const Vorlane::FileChangedError& error) {
      EXPECT_EQ(error.Message(), kVaultChangedMessage);
    }
    EXPECT_EQ(FileBytes(vaultPath_), theirs);
    EXPECT_FALSE(Vorlane::FileExists(vaultPath_ + u".tmp"));
    ASSERT_EQ(s_entries.size(), 2u);
    EXPECT_EQ(s_entries[1].Name(), u"FromA");
    EXPECT_TRUE(s_vaultPassword.has_value());
  }
}

// A vault that has never been on disk replaces nothing: whatever appeared
// at its name stays.
TEST_F(VaultSaveTest, NewVaultNeverReplacesAFileAtItsName) {
  Vorlane::CreateDirectories(Vorlane::GetDirectoryName(vaultPath_));
  std::ofstream(Native(vaultPath_)) << "someone else's";
  EXPECT_THROW(SaveVault(), Vorlane::FileExistsError);
  std::ifstream in(Native(vaultPath_));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "someone else's");
  EXPECT_FALSE(s_vaultFileStamp.has_value());
}

// A FIFO at the temporary name, with nobody reading it: the save is refused
// at once, the vault and the FIFO stay as they were, and a later save goes
// through once it is gone.
TEST_F(VaultSaveTest, FifoAtTheTemporaryNameIsRefusedWithoutBlocking) {
  SaveVault();
  const std::vector<std::uint8_t> before = FileBytes(vaultPath_);
  const std::string fifo = Native(vaultPath_ + u".tmp");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  {
    TestSupport::FifoGuard guard(fifo);
    EXPECT_THROW(SaveVault(), Vorlane::NotRegularFileError);
    EXPECT_FALSE(guard.Release()) << "blocked on the FIFO";
  }
  EXPECT_EQ(FileBytes(vaultPath_), before);
  ::unlink(fifo.c_str());
  SaveVault();
  EXPECT_NE(FileBytes(vaultPath_), before);
}

}  // namespace
