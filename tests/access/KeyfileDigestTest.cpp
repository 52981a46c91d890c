/*
 * Tests how a typed keyfile answer is turned into a SHA-256 digest or refused, using a temporary
 * folder that SetUp fills with keyfiles, a vault, two links to it, a folder and a fifo.
 * TakeKeyfileDigest trims and unquotes the answer, then reports Digest, Blank, VaultFile,
 * VaultTempFile or Unreadable. Only Unreadable carries a message, and only Digest carries bytes.
 * Every call passes the fixture's vault path, except one that passes blanks to show that a keyfile
 * is then unrestricted. FindVaultFileClash is checked on paths that need not exist yet, including
 * a linked vault whose temporary files sit beside the link's target.
 */
#include "access/KeyfileDigest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "KeyfileTestSupport.h"
#include "platform/Errors.h"
#include "support/TempFolder.h"

namespace {

using TestSupport::TempFolder;
using TestSupport::WorkingFolder;
using KeyfileTest::Hex;
using KeyfileTest::kAbcDigest;
using KeyfileTest::kEmptyDigest;
using Program::KeyfileOutcome;

// SHA-256 of a million "a" (FIPS 180-2).
constexpr const char* kMillionADigest = "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0";

// Every test gets a fresh folder, so files written by one test are gone in the next.
class KeyfileDigestTest : public ::testing::Test {
 protected:
  TempFolder temp;
  // Initialised after temp because it is declared after it, so Path is called on a folder that
  // already exists.
  std::u16string vault = temp.Path("work.vault");
  void SetUp() override {
    // Written first: the hard link below needs an existing target, and both links must lead to
    // this file.
    temp.Write("work.vault", "VRLN\x03 vault bytes");
    temp.Write("empty.key", "");
    temp.Write("abc.key", "abc");
    temp.Write("big.key", std::string(1000000, 'a'));  // spans many read chunks
    // The space in the folder name is exercised by a quoted answer in the case table.
    temp.Write("my keys/k.key", "abc");
    // Both links are expected to count as the vault itself, so comparing the typed text with the
    // vault path would not be enough.
    ASSERT_EQ(::symlink(temp.NativePath("work.vault").c_str(), temp.NativePath("vault-link").c_str()), 0);
    ASSERT_EQ(::link(temp.NativePath("work.vault").c_str(), temp.NativePath("vault-hardlink").c_str()), 0);
    // A folder and a fifo exist but are not regular files, so both are expected to be Unreadable
    // rather than hashed or waited on.
    std::filesystem::create_directory(temp.NativePath("folder"));
    ::mkfifo(temp.NativePath("fifo").c_str(), 0600);
  }
};

TEST_F(KeyfileDigestTest, RuleAppliedToTypedAnswers) {
  // Makes relative answers such as "abc.key" resolve inside the temporary folder for the rest of
  // the test.
  WorkingFolder cwd(temp.Native());
  struct Case {
    std::u16string typed;
    KeyfileOutcome outcome;
    const char* digest;  // for Digest
  };
  // Only Digest cases carry an expected hex digest. Blank covers an empty answer and quotes
  // holding nothing or only a space. The "./sub/../" case reaches the vault through a folder that
  // does not exist.
  const Case cases[] = {
      {temp.Path("abc.key"), KeyfileOutcome::Digest, kAbcDigest},
      {u"  \"" + temp.Path("my keys/k.key") + u"\"  ", KeyfileOutcome::Digest, kAbcDigest},
      {u"abc.key", KeyfileOutcome::Digest, kAbcDigest},
      {u"empty.key", KeyfileOutcome::Digest, kEmptyDigest},
      {u"big.key", KeyfileOutcome::Digest, kMillionADigest},
      {u"", KeyfileOutcome::Blank, nullptr},
      {u"  \"\"  ", KeyfileOutcome::Blank, nullptr},
      {u" \" \" ", KeyfileOutcome::Blank, nullptr},
      {vault, KeyfileOutcome::VaultFile, nullptr},
      {u"work.vault", KeyfileOutcome::VaultFile, nullptr},
      {u"./sub/../work.vault", KeyfileOutcome::VaultFile, nullptr},
      {u"vault-link", KeyfileOutcome::VaultFile, nullptr},
      {u"vault-hardlink", KeyfileOutcome::VaultFile, nullptr},
      // Another letter case is another file on Linux: here, one that does not exist.
      {u"WORK.vault", KeyfileOutcome::Unreadable, nullptr},
      {u"missing.key", KeyfileOutcome::Unreadable, nullptr},
      {u"folder", KeyfileOutcome::Unreadable, nullptr},
      {u"fifo", KeyfileOutcome::Unreadable, nullptr},
      {u"/dev/null", KeyfileOutcome::Unreadable, nullptr},
      // The temporary save file is only refused where asked for; missing here.
      {u"work.vault.0123456789abcdef.tmp", KeyfileOutcome::Unreadable, nullptr},
  };
  for (const auto& c : cases) {
    // Names the typed answer in any failure, since all cases share one loop.
    SCOPED_TRACE(Vorlane::Utf16ToUtf8(c.typed));
    const auto result = Program::TakeKeyfileDigest(c.typed, vault);
    EXPECT_EQ(result.outcome, c.outcome);
    // A refused answer must not leak partial digest bytes.
    if (c.outcome == KeyfileOutcome::Digest) EXPECT_EQ(Hex(result.digest), c.digest);
    else EXPECT_TRUE(result.digest.empty());
    // The message is shown to the user, so an Unreadable result without one would leave them with
    // nothing to read.
    if (c.outcome == KeyfileOutcome::Unreadable) EXPECT_FALSE(result.errorMessage.empty());
    else EXPECT_TRUE(result.errorMessage.empty());
  }
}

// The wording differs by cause: a missing path gets "Could not find file", while an existing
// non-regular file gets "is not a regular file".
TEST_F(KeyfileDigestTest, UnreadableMessagesNameTheProblem) {
  const auto missing = Program::TakeKeyfileDigest(temp.Path("missing.key"), vault);
  EXPECT_EQ(missing.errorMessage, u"Could not find file '" + temp.Path("missing.key") + u"'.");
  const auto fifo = Program::TakeKeyfileDigest(temp.Path("fifo"), vault);
  EXPECT_EQ(fifo.errorMessage, u"'" + temp.Path("fifo") + u"' is not a regular file.");
}

TEST_F(KeyfileDigestTest, WithoutAVaultAnyFileIsAKeyfile) {
  // Blanks as the vault path mean no vault is open, so the vault file itself is hashed; 32 bytes
  // is the SHA-256 length.
  const auto result = Program::TakeKeyfileDigest(vault, u"  ");
  EXPECT_EQ(result.outcome, KeyfileOutcome::Digest);
  EXPECT_EQ(result.digest.size(), 32u);
}

// The third argument turns on refusal of the vault's temporary save file.
TEST_F(KeyfileDigestTest, TemporarySaveFileIsRefusedWhenAsked) {
  WorkingFolder cwd(temp.Native());
  temp.Write("work.vault.0123456789abcdef.tmp", "left over");
  // A link to the temporary file is refused as well, so the check follows links.
  ASSERT_EQ(::symlink(temp.NativePath("work.vault.0123456789abcdef.tmp").c_str(), temp.NativePath("tmp-link").c_str()),
            0);
  EXPECT_EQ(Program::TakeKeyfileDigest(u"work.vault.0123456789abcdef.tmp", vault, true).outcome,
            KeyfileOutcome::VaultTempFile);
  EXPECT_EQ(Program::TakeKeyfileDigest(u"tmp-link", vault, true).outcome, KeyfileOutcome::VaultTempFile);
  EXPECT_EQ(Program::TakeKeyfileDigest(u"work.vault", vault, true).outcome, KeyfileOutcome::VaultFile);
  // With the flag off, the same file is an ordinary keyfile.
  EXPECT_EQ(Program::TakeKeyfileDigest(u"work.vault.0123456789abcdef.tmp", vault, false).outcome,
            KeyfileOutcome::Digest);
}

TEST_F(KeyfileDigestTest, ClashCheckForAFileAboutToBeCreated) {
  using Program::VaultFileClash;
  // Neither file exists yet: the paths alone decide.
  const std::u16string newVault = temp.Path("new/created.vault");
  // The path does not exist, so the match rests on the path text alone.
  EXPECT_EQ(Program::FindVaultFileClash(newVault, newVault, true), VaultFileClash::VaultFile);
  // A name made of the vault path plus a dot, a hex-like part and ".tmp" counts as a temporary
  // save file only when asked for.
  EXPECT_EQ(Program::FindVaultFileClash(newVault + u".0123456789abcdef.tmp", newVault, true),
            VaultFileClash::VaultTempFile);
  EXPECT_EQ(Program::FindVaultFileClash(newVault + u".0123456789abcdef.tmp", newVault, false), VaultFileClash::None);
  EXPECT_EQ(Program::FindVaultFileClash(temp.Path("new/other.key"), newVault, true), VaultFileClash::None);
  // An empty vault path means nothing can clash.
  EXPECT_EQ(Program::FindVaultFileClash(newVault, u"", true), VaultFileClash::None);
}

// A vault opened through a link is saved through temporary files beside the
// file the link names, so those are the names a keyfile may not take.
TEST_F(KeyfileDigestTest, TemporaryFileOfALinkedVaultIsBesideItsTarget) {
  using Program::VaultFileClash;
  std::filesystem::create_directories(temp.NativePath("synced"));
  temp.Write("synced/real.vault", "VRLN\x03 vault bytes");
  // The link target is relative, so it is resolved from the link's own folder.
  std::filesystem::create_symlink("synced/real.vault", temp.NativePath("linked.vault"));
  const std::u16string linked = temp.Path("linked.vault");
  // The temporary name is built from the target's path, not from "linked.vault".
  EXPECT_EQ(Program::FindVaultFileClash(temp.Path("synced/real.vault.0123456789abcdef.tmp"), linked, true),
            VaultFileClash::VaultTempFile);
  EXPECT_EQ(Program::FindVaultFileClash(temp.Path("synced/real.vault"), linked, true), VaultFileClash::VaultFile);
}

// Unlike TakeKeyfileDigest, this call reports a non-regular file by throwing IoError rather than
// returning an outcome.
TEST_F(KeyfileDigestTest, DigestOfAFileDirectly) {
  EXPECT_EQ(Hex(Program::ComputeKeyfileDigest(temp.Path("abc.key"))), kAbcDigest);
  EXPECT_THROW(Program::ComputeKeyfileDigest(temp.Path("fifo")), Vorlane::IoError);
  EXPECT_THROW(Program::ComputeKeyfileDigest(temp.Path("folder")), Vorlane::IoError);
}

}  // namespace
