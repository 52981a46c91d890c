#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "crypto/Sha256.h"
#include "kit/ScriptedConsole.h"
#include "kit/Seams.h"
#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "platform/GuardedSave.h"
#include "support/EntryBuilder.h"
#include "support/FifoGuard.h"
#include "support/SaveBlocker.h"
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

// Temporary save files beside the vault, of this program's naming and of
// the older "<vault>.tmp": none stays after a save.
int TemporariesBeside(const std::u16string& vault) {
  return TestSupport::TemporarySavesBeside(Native(vault)) + (Vorlane::FileExists(vault + u".tmp") ? 1 : 0);
}

std::string FirstTemporaryName(const std::u16string& vault) { return Native(vault) + ".0000000000000001.tmp"; }

class VaultSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vaultPath_ = dir_.Child(u"nested/deeper/work.vault");
    OpenFreshVault();
  }

  // A vault named Work with one entry, unlocked with "pw", not yet saved.
  void OpenFreshVault() {
    VaultTest::ResetAppState();
    s_vaultPath = vaultPath_;
    s_vaultName = u"Work";
    s_vaultPassword = VaultTest::Chars(u"pw");
    s_entries.push_back(TestEntry(u"Mail").Secret({1, 2, 3, 4, 5}).Build());
  }
  void TearDown() override { VaultTest::ResetAppState(); }

  // Opens the file at the vault path as the unlock flow would, into a clean state.
  void Reopen(std::u16string_view password, std::span<const std::uint8_t> digest = {}) {
    const Vorlane::SecureBytes file = Vorlane::ReadRegularFile(vaultPath_, kMaxVaultFileBytes);
    const bool needsKeyfile = EncryptionEngine::RequiresKeyfile(file.view());
    const Vorlane::SecureBytes contents =
        EncryptionEngine::Decrypt(file.view(), password, needsKeyfile ? digest : std::span<const std::uint8_t>{});
    VaultTest::ResetAppState();
    s_vaultPath = vaultPath_;
    s_vaultFileDigest = Vorlane::Sha256(file.view());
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
  EXPECT_EQ(TemporariesBeside(vaultPath_), 0);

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
  EXPECT_EQ(TemporariesBeside(vaultPath_), 0);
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
  // The temporary file cannot be created: every name it tries is a folder's.
  const Vorlane::ScopedSaveNameSource names([] { return std::uint64_t{1}; });
  ASSERT_EQ(::mkdir(FirstTemporaryName(vaultPath_).c_str(), 0700), 0);
  s_entries.push_back(TestEntry(u"New").Secret({9}).Build());

  EXPECT_THROW(SaveVault(), Vorlane::IoError);

  EXPECT_EQ(FileBytes(vaultPath_), before);
  EXPECT_EQ(s_entries.size(), 2u);
  EXPECT_EQ(s_vaultName, u"Work");
  ASSERT_TRUE(s_vaultPassword.has_value());
  EXPECT_EQ(std::u16string(s_vaultPassword->begin(), s_vaultPassword->end()), u"pw");
}

// Temporary names another program holds (a link, a FIFO with nobody at the
// other end) are skipped without being written through or waited on.
TEST_F(VaultSaveTest, ClaimedTemporaryNamesAreSkipped) {
  SaveVault();
  const std::vector<std::uint8_t> before = FileBytes(vaultPath_);
  const std::string victim = dir_.Native() + "/victim";
  std::ofstream(victim) << "untouched";
  std::uint64_t next = 0;
  const Vorlane::ScopedSaveNameSource names([&] { return ++next; });
  ASSERT_EQ(::symlink(victim.c_str(), FirstTemporaryName(vaultPath_).c_str()), 0);
  const std::string fifo = Native(vaultPath_) + ".0000000000000002.tmp";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  {
    TestSupport::FifoGuard guard(fifo);
    SaveVault();
    EXPECT_FALSE(guard.Release()) << "blocked on the FIFO";
  }
  EXPECT_EQ(next, 3u);
  std::ifstream in(victim);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "untouched");
  EXPECT_NE(FileBytes(vaultPath_), before);
  Reopen(u"pw");
  EXPECT_EQ(s_entries.size(), 1u);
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
    OpenFreshVault();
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
  SaveVault();  // the digest of the first save is the target's, so the second goes through too

  struct stat st {};
  ASSERT_EQ(::lstat(Native(vaultPath_).c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(TemporariesBeside(real), 0);
  EXPECT_EQ(TemporariesBeside(vaultPath_), 0);
  vaultPath_ = real;
  Reopen(u"pw");
  ASSERT_EQ(s_entries.size(), 2u);
  EXPECT_EQ(s_entries[1].Name(), u"Added");
}

// Another window saved other bytes after this one opened the vault: the
// save asks first, every time. No (or nobody to ask) writes nothing, says
// why and keeps the change in memory; yes writes this window's vault, and
// the saves after it go through without asking.
TEST_F(VaultSaveTest, VaultSavedByAnotherProgramIsOverwrittenOnlyWhenTheUserSaysSo) {
  SaveVault();
  Reopen(u"pw");
  s_vaultPassword = VaultTest::Chars(u"pw");
  VaultTest::WriteVaultFile(vaultPath_, u"Work", {TestEntry(u"FromB").Secret({4, 2}).Build()}, u"pw");
  const std::vector<std::uint8_t> theirs = FileBytes(vaultPath_);
  s_entries.push_back(TestEntry(u"FromA").Secret({1}).Build());

  int asked = 0;
  bool answer = false;
  for (const bool withQuestion : {false, true, true}) {
    const auto previous = ExchangeOverwriteQuestion(withQuestion ? std::function<bool()>([&] {
      ++asked;
      return answer;
    })
                                                                 : std::function<bool()>());
    try {
      SaveVault();
      ADD_FAILURE() << "saved over the other program's vault";
    } catch (const VaultChangedError& error) {
      EXPECT_EQ(error.Message(), kChangesNotSavedMessage);
    }
    ExchangeOverwriteQuestion(previous);
    EXPECT_EQ(FileBytes(vaultPath_), theirs);
    EXPECT_EQ(TemporariesBeside(vaultPath_), 0);
    ASSERT_EQ(s_entries.size(), 2u);
    EXPECT_TRUE(s_vaultPassword.has_value());
  }
  EXPECT_EQ(asked, 2);

  answer = true;
  const auto previous = ExchangeOverwriteQuestion([&] {
    ++asked;
    return answer;
  });
  SaveVault();
  SaveVault();
  ExchangeOverwriteQuestion(previous);
  EXPECT_EQ(asked, 3);
  Reopen(u"pw");
  ASSERT_EQ(s_entries.size(), 2u);
  EXPECT_EQ(s_entries[1].Name(), u"FromA");
}

// What counts as another program's change is different bytes only. Time
// stamps, modes, the same bytes under a new inode and a deleted file are
// saved over as usual (a deleted file comes back, private); a file whose
// bytes differ is asked about.
TEST_F(VaultSaveTest, OnlyDifferentBytesAreAChange) {
  const struct {
    const char* name;
    std::function<void(const std::string&)> change;
    bool asks;
  } cases[] = {
      {"touched",
       [](const std::string& path) {
         const struct timespec times[2] = {{1, 0}, {1, 0}};
         ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
       },
       false},
      {"mode changed", [](const std::string& path) { ASSERT_EQ(::chmod(path.c_str(), 0644), 0); }, false},
      {"same bytes under a new inode",
       [](const std::string& path) {
         std::filesystem::copy_file(path, path + ".restored");
         std::filesystem::rename(path + ".restored", path);
       },
       false},
      {"deleted", [](const std::string& path) { ASSERT_EQ(::unlink(path.c_str()), 0); }, false},
      {"one byte changed",
       [](const std::string& path) {
         std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
         file.seekg(-1, std::ios::end);
         const char last = static_cast<char>(file.get());
         file.seekp(-1, std::ios::end);
         file.put(static_cast<char>(last ^ 0x01));
       },
       true},
      // No digest to agree to: a yes must still end the questions.
      {"grown past any vault's size",
       [](const std::string& path) { ASSERT_EQ(::truncate(path.c_str(), kMaxVaultFileBytes + 1), 0); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OpenFreshVault();
    Vorlane::DeleteFile(vaultPath_);
    SaveVault();
    c.change(Native(vaultPath_));
    s_entries.push_back(TestEntry(u"Later").Secret({6}).Build());
    int asked = 0;
    const auto previous = ExchangeOverwriteQuestion([&] { return ++asked > 1; });  // no, then yes
    if (c.asks) {
      EXPECT_THROW(SaveVault(), VaultChangedError);
    }
    SaveVault();
    ExchangeOverwriteQuestion(previous);
    EXPECT_EQ(asked, c.asks ? 2 : 0);
    EXPECT_EQ(ModeOf(Native(vaultPath_)), 0600u);
    EXPECT_EQ(TemporariesBeside(vaultPath_), 0);
    Reopen(u"pw");
    EXPECT_EQ(s_entries.size(), 2u);
  }
}

// Another window's save holds the vault's folder: this save waits a few
// seconds on the program's clock, then gives up and writes nothing; the
// next save, once the other is done, goes through.
TEST_F(VaultSaveTest, ASaveInProgressElsewhereIsWaitedForAFewSecondsOnly) {
  SaveVault();
  const std::vector<std::uint8_t> before = FileBytes(vaultPath_);
  Vorlane::ScriptedPlatform platform;
  s_entries.push_back(TestEntry(u"New").Secret({9}).Build());
  {
    // Another window's save holds the vault's lock.
    const int vault = ::open(Native(vaultPath_).c_str(), O_RDONLY);
    ASSERT_EQ(::flock(vault, LOCK_EX | LOCK_NB), 0);
    EXPECT_THROW(SaveVault(), Vorlane::SaveBusyError);
    ::close(vault);
  }
  EXPECT_EQ(FileBytes(vaultPath_), before);
  EXPECT_EQ(TemporariesBeside(vaultPath_), 0);
  SaveVault();
  Reopen(u"pw");
  EXPECT_EQ(s_entries.size(), 2u);
}

// Two windows of one user on a vault the group may open, as in a team
// folder, whose own lock is not used: while this window's rename is held,
// the other window's save (which takes the lock in the user's data folder,
// as every save of the program does) waits and gives up, so it never says
// "saved" for bytes this rename then replaces.
TEST_F(VaultSaveTest, AVaultTheGroupMayOpenIsSavedByOneWindowAtATime) {
  TestSupport::TempFolder data;
  const std::u16string previousSettings = s_settingsDirectory;
  for (const mode_t mode : {mode_t{0640}, mode_t{0660}}) {
    SCOPED_TRACE(mode);
    OpenFreshVault();
    s_settingsDirectory = data.Path();
    Vorlane::DeleteFile(vaultPath_);
    SaveVault();
    ASSERT_EQ(::chmod(Native(vaultPath_).c_str(), mode), 0);
    s_entries.push_back(TestEntry(u"FromA").Secret({7}).Build());
    Vorlane::ScriptedPlatform platform;
    Vorlane::SaveRules rules;
    rules.lockFolder = s_settingsDirectory;
    bool otherRefused = false;
    bool otherRan = false;
    {
      const Vorlane::ScopedSaveHold hold([&] {
        if (std::exchange(otherRan, true)) return;
        const std::vector<std::uint8_t> other{1, 2, 3};
        try {
          Vorlane::SaveFileGuarded(vaultPath_, other, [](std::u16string_view) { return true; }, rules);
        } catch (const Vorlane::SaveBusyError&) {
          otherRefused = true;
        }
      });
      SaveVault();
    }
    EXPECT_TRUE(otherRefused);
    Reopen(u"pw");
    EXPECT_EQ(s_entries.size(), 2u);
  }
  s_settingsDirectory = previousSettings;
}

// A vault that has never been on disk replaces nothing: whatever appeared
// at its name stays.
TEST_F(VaultSaveTest, NewVaultNeverReplacesAFileAtItsName) {
  Vorlane::CreateDirectories(Vorlane::GetDirectoryName(vaultPath_));
  std::ofstream(Native(vaultPath_)) << "someone else's";
  EXPECT_THROW(SaveVault(), Vorlane::FileExistsError);
  std::ifstream in(Native(vaultPath_));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "someone else's");
  EXPECT_FALSE(s_vaultFileDigest.has_value());
}

}  // namespace
