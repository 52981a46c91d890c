/*
 * Tests the unlock flow for existing vaults and the keyfile prompt, driving both through a
 * scripted console and a virtual clock. A suite-wide Vaults object writes the vault files once.
 * Each case queues keystrokes, sets Program::s_vaultPath and calls Program::UnlockExistingVault or
 * Program::PromptForKeyfileHash, then checks screen rows, colours, recorded sleeps and the
 * program's global state. SetUp plants flag values that no vault stores. A failed unlock must
 * therefore leave a state snapshot equal to the one taken before, and a successful one must
 * replace those flags with the vault's settings. The last tests check that an oversized file is
 * refused before reading and that the digest of the bytes read is recorded.
 */
#include "access/Unlock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AccessFlowSupport.h"
#include "crypto/Sha256.h"
#include "kit/ScriptedConsole.h"
#include "support/EntryBuilder.h"
#include "support/TempFolder.h"
#include "support/WideScreen.h"
#include "vault/AppState.h"
#include "vault/VaultContents.h"
#include "vault/VaultTestSupport.h"

namespace {

using TestSupport::TestEntry;

using AccessTest::StateSnapshot;
using TestSupport::TempFolder;
using Vorlane::ConsoleColor;

// The table expects this line on screen exactly in the cases whose last message is this line.
const std::u16string kRedLine = u"  Incorrect password/keyfile or damaged vault.";
// It must appear only for the keyfile vault, drawn in dark gray.
const std::u16string kKeyfileLine = u"  This vault also requires its keyfile.";

// SHA-256 known answers: of "abc" (FIPS 180-2) and of no bytes.
const std::vector<std::uint8_t> kAbcDigest = {0xba, 0x78, 0x16, 0xbf, 0x8f, 0x01, 0xcf, 0xea, 0x41, 0x41, 0x40,
                                              0xde, 0x5d, 0xae, 0x22, 0x23, 0xb0, 0x03, 0x61, 0xa3, 0x96, 0x17,
                                              0x7a, 0x9c, 0xb4, 0x10, 0xff, 0x61, 0xf2, 0x00, 0x15, 0xad};
const std::vector<std::uint8_t> kEmptyDigest = {0xe3, 0xb0, 0xc4, 0x42, 0x98, 0xfc, 0x1c, 0x14, 0x9a, 0xfb, 0xf4,
                                                0xc8, 0x99, 0x6f, 0xb9, 0x24, 0x27, 0xae, 0x41, 0xe4, 0x64, 0x9b,
                                                0x93, 0x4c, 0xa4, 0x95, 0x99, 0x1b, 0x78, 0x52, 0xb8, 0x55};

// Copies secure bytes into a plain vector so gtest can compare and print them against the known
// digests.
std::vector<std::uint8_t> Vec(const Vorlane::SecureBytes& bytes) { return {bytes.begin(), bytes.end()}; }

// The vaults every case works on, written once: each costs an Argon2 run.
struct Vaults {
  // Lives from SetUpTestSuite to TearDownTestSuite, so every path below stays valid for all tests
  // in the suite.
  TempFolder temp;
  std::u16string plain = temp.Path("plain.vault");        // password "right"
  std::u16string keyfiled = temp.Path("keyfiled.vault");  // "right" + abc.key
  std::u16string future = temp.Path("future.vault");      // "right", contents of an unknown schema
  // Never written, so unlocking it ends in the "Could not find file" error.
  std::u16string missing = temp.Path("gone.vault");
  std::u16string keyfile = temp.Path("abc.key");
  // Its digest differs from the one the keyfile vault was written with, so giving it counts as a
  // wrong keyfile.
  std::u16string otherKeyfile = temp.Path("empty.key");

  Vaults() {
    temp.Write("abc.key", "abc");
    temp.Write("empty.key", "");
    const std::vector<Program::TotpEntry> entries{TestEntry(u"Mail").Secret({1, 2, 3, 4, 5}).Build(),
                                         TestEntry(u"Bank").Secret({9, 8, 7}).Build()};
    VaultTest::WriteVaultFile(plain, u"Plain Vault", entries, u"right");
    // The digest of abc.key's bytes joins the password in the key, so this vault opens only with
    // "right" plus that file.
    VaultTest::WriteVaultFile(keyfiled, u"Keyfile Vault", entries, u"right", kAbcDigest);
    Vorlane::SecureBytes contents = VaultTest::MakeContents(u"Future", entries);
    // The image is built from the altered contents, so decryption with "right" succeeds, yet the
    // unlock still counts as a failed attempt.
    contents[0] = 9;  // the schema number, little-endian at the start
    Vorlane::SecureBytes image = VaultTest::MakeVaultImage(contents.view(), u"right");
    Vorlane::CreateNewFile(future, image.view());
  }
};

class UnlockTest : public ::testing::Test {
 protected:
  // Built once for the suite instead of once per test, because writing each vault costs an Argon2
  // run.
  static void SetUpTestSuite() { vaults_ = new Vaults(); }
  static void TearDownTestSuite() {
    delete vaults_;
    vaults_ = nullptr;
  }
  void SetUp() override {
    VaultTest::ResetAppState();
    // Values no vault here stores, so a partial commit would show.
    Program::s_showIssuer = true;
    Program::s_showProgressBar = false;
    // Unlock must leave this flag as the caller set it; a successful case checks that it is still
    // false.
    Program::s_rememberVaultLocation = false;
  }
  void TearDown() override { VaultTest::ResetAppState(); }

  static Vaults* vaults_;
};
Vaults* UnlockTest::vaults_ = nullptr;

enum class Which { Plain, Keyfiled, Future, Missing };

struct UnlockCase {
  const char* name;
  Which vault;
  // Typed answers; "<key>" and "<other>" stand for the right and a wrong keyfile.
  std::vector<std::u16string> answers;
  bool opened;
  // The clock records 500 ms after each failed attempt except the last, so three wrong answers
  // give two sleeps.
  std::vector<int> sleeps;  // on the virtual clock
  // Counted as console Clear calls.
  int attempts;             // screens drawn, one per attempt
  // Empty means no message is checked. FindRow matches this text within a row, so the missing-file
  // case gives only the start of the line, before the path.
  std::u16string lastMessage;
  // A default colour skips both the colour check and the check for a blank row above the message.
  ConsoleColor lastMessageColour;
};

TEST_F(UnlockTest, AttemptsPromptsMessagesAndState) {
  const std::u16string couldNot = u"  Error: Could not open vault: ";
  const UnlockCase cases[] = {
      {"wrong three times", Which::Plain, {u"a\r", u"b\r", u"c\r"}, false, {500, 500}, 3, kRedLine,
       ConsoleColor::Red},
      {"right at the third", Which::Plain, {u"a\r", u"b\r", u"right\r"}, true, {500, 500}, 3, u"", {}},
      {"keyfile: wrong password, then wrong keyfile, then both right", Which::Keyfiled,
       {u"wrong\r", u"<key>\r", u"right\r", u"<other>\r", u"right\r", u"<key>\r"}, true, {500, 500}, 3, u"", {}},
      {"Esc at the password", Which::Plain, {u"ri\x1b"}, false, {}, 1, u"  Master password: **", {}},
      {"Esc at the keyfile after a failure", Which::Keyfiled, {u"wrong\r", u"<key>\r", u"right\r", u"\x1b"},
       false, {500}, 2, u"  Keyfile path:", {}},
      {"empty password on a keyfile vault", Which::Keyfiled, {u"\r", u"<key>\r", u"x"}, false, {}, 1,
       couldNot + u"Password cannot be empty. (Parameter 'password')", ConsoleColor::Red},
      {"deleted vault file", Which::Missing, {u"right\r", u"x"}, false, {}, 1,
       couldNot + u"Could not find file '", ConsoleColor::Red},
      {"contents of an unknown schema count as a failed attempt", Which::Future, {u"right\r", u"\x1b"}, false,
       {500}, 2, u"  Master password:", {}},
  };

  for (const UnlockCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Called again by hand because all cases run inside one test, and each needs fresh state and
    // the planted flags.
    SetUp();
    Vorlane::ScriptedPlatform platform(TestSupport::WidthForTempPaths(100), 30);
    auto& console = platform.console;
    const Vaults& v = *vaults_;
    // Taken by copy so the placeholders can be replaced: "<key>" is 5 characters and "<other>" 7,
    // and the trailing "\r" stays after the path.
    for (std::u16string answer : c.answers) {
      if (answer.starts_with(u"<key>")) answer.replace(0, 5, v.keyfile);
      if (answer.starts_with(u"<other>")) answer.replace(0, 7, v.otherKeyfile);
      console.QueueKeys(answer);
    }
    const std::u16string path = c.vault == Which::Plain      ? v.plain
                                : c.vault == Which::Keyfiled ? v.keyfiled
                                : c.vault == Which::Future   ? v.future
                                                             : v.missing;
    Program::s_vaultPath = path;
    // A failed unlock must leave state equal to this snapshot.
    StateSnapshot before = StateSnapshot::Take();

    const bool opened = Program::UnlockExistingVault();

    EXPECT_EQ(opened, c.opened);
    // Every queued key must be consumed. For example, the trailing "x" in the error cases is the
    // key that dismisses the message, and a leftover key would mean the flow stopped early.
    EXPECT_EQ(console.PendingEvents(), 0u);
    EXPECT_EQ(platform.clock.Sleeps(), c.sleeps);
    EXPECT_EQ(console.CallCount(Vorlane::ConsoleOp::Clear), c.attempts);
    // The last attempt's screen.
    EXPECT_EQ(console.Row(2), TestSupport::CentredTitle(console.Model().Width(), u"UNLOCK VAULT"));
    EXPECT_EQ(console.Row(4), u"  Vault: " + path);
    EXPECT_EQ(console.Row(5), u"");
    EXPECT_EQ(console.FindRow(kKeyfileLine) >= 0, c.vault == Which::Keyfiled);
    if (c.vault == Which::Keyfiled) {
      EXPECT_EQ(console.TextColor(console.FindRow(kKeyfileLine), kKeyfileLine), ConsoleColor::DarkGray);
    }
    if (!c.lastMessage.empty()) {
      const int row = console.FindRow(c.lastMessage);
      ASSERT_GE(row, 0) << Vorlane::Utf16ToUtf8(console.BufferText());
      if (c.lastMessageColour != ConsoleColor{}) {
        EXPECT_EQ(console.ColorAt(2, row), c.lastMessageColour);
        EXPECT_EQ(console.Row(row - 1), u"");  // a blank line before the message
      }
    }
    // Checked both ways: the red line must be absent whenever the case expects another last
    // message.
    EXPECT_EQ(console.FindRow(kRedLine) >= 0, c.lastMessage == kRedLine);

    if (!opened) {
      EXPECT_TRUE(StateSnapshot::Take() == before);
      continue;
    }
    using namespace Program;
    EXPECT_EQ(s_vaultPath, path);
    EXPECT_EQ(s_vaultName, c.vault == Which::Keyfiled ? u"Keyfile Vault" : u"Plain Vault");
    ASSERT_EQ(s_entries.size(), 2u);
    EXPECT_EQ(s_entries[1].Name(), u"Bank");
    ASSERT_TRUE(s_vaultPassword.has_value());
    EXPECT_EQ(std::u16string(s_vaultPassword->begin(), s_vaultPassword->end()), u"right");
    EXPECT_EQ(s_keyfileEnabled, c.vault == Which::Keyfiled);
    EXPECT_EQ(s_activeKeyfileHash.has_value(), c.vault == Which::Keyfiled);
    if (s_activeKeyfileHash) {
      EXPECT_EQ(Vec(*s_activeKeyfileHash), kAbcDigest);
    }
    // The stored settings replaced the ones before; the remember flag stays the caller's.
    EXPECT_TRUE(s_showProgressBar);
    EXPECT_FALSE(s_showIssuer);
    EXPECT_FALSE(s_rememberVaultLocation);
  }
}

TEST_F(UnlockTest, KeyfilePromptRefusesUntilItCanTakeADigest) {
  TempFolder temp;
  temp.Write("work.vault", "VRLN\x03 vault bytes");
  temp.Write("my keys/k.key", "abc");
  std::filesystem::create_directory(temp.NativePath("folder"));
  ASSERT_EQ(::mkfifo(temp.NativePath("fifo").c_str(), 0600), 0);
  ASSERT_EQ(::symlink(temp.NativePath("work.vault").c_str(), temp.NativePath("vault-link").c_str()), 0);
  TestSupport::WorkingFolder cwd(temp.Native());
  Program::s_vaultPath = temp.Path("work.vault");

  const std::u16string blank = u"  Enter a keyfile path, or press ESC to cancel.";
  const std::u16string itself = u"  The vault file itself cannot be used as its keyfile.";
  const std::u16string unreadable = u"  Could not read keyfile: ";
  struct Refusal {
    std::u16string typed;
    std::u16string message;  // starts the line below the answer
  };
  // Each refusal re-prompts. A quoted empty answer counts as blank. Relative spellings, ".." and a
  // link that resolve to the vault file are caught as the vault itself. WORK.vault differs only in
  // case, which is a different, missing file on Linux.
  const Refusal refusals[] = {
      {u"", blank},
      {u"   ", blank},
      {u"\"\"\"", blank},
      {temp.Path("work.vault"), itself},
      {u"work.vault", itself},
      {u"./folder/../work.vault", itself},
      {u"vault-link", itself},
      {u"WORK.vault", unreadable + u"Could not find file '" + temp.Path("WORK.vault") + u"'."},
      {u"folder", unreadable},
      {u"fifo", unreadable},  // must not block waiting for a writer
  };
  Vorlane::ScriptedPlatform platform(200, 40);
  auto& console = platform.console;
  for (const Refusal& r : refusals) console.QueueKeys(r.typed + u"\r");
  // Leading and trailing spaces and the quotes are stripped before the path is used, so the folder
  // name with a space in it is accepted.
  console.QueueKeys(u"  \"" + temp.Path("my keys/k.key") + u"\"  \r");

  std::optional<Vorlane::SecureBytes> digest = Program::PromptForKeyfileHash(u"  Keyfile path: ");

  ASSERT_TRUE(digest.has_value());
  EXPECT_EQ(Vec(*digest), kAbcDigest);
  int row = 0;
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(Vorlane::Utf16ToUtf8(r.typed));
    // 16 is the length of the prompt "  Keyfile path: "; only the prompt and the typed answer are
    // compared, not the rest of the row.
    EXPECT_EQ(console.FullRow(row).substr(0, 16 + r.typed.size()), u"  Keyfile path: " + r.typed);
    EXPECT_TRUE(console.Row(row + 1).starts_with(r.message)) << Vorlane::Utf16ToUtf8(console.Row(row + 1));
    EXPECT_EQ(console.ColorAt(2, row + 1), ConsoleColor::Yellow);
    row += 2;
  }
  EXPECT_TRUE(console.Row(row).starts_with(u"  Keyfile path:   \""));
  // After the accepted answer the prompt moves to the next row and asks nothing more.
  EXPECT_EQ(console.Cursor().Top, row + 1);
}

TEST_F(UnlockTest, KeyfilePromptTakesAnEmptyFileAndGivesNothingOnEsc) {
  TempFolder temp;
  temp.Write("empty.key", "");
  // With no vault path set, no file can be refused as the vault itself.
  Program::s_vaultPath = u"";
  {
    Vorlane::ScriptedPlatform platform(100, 30);
    platform.console.QueueKeys(temp.Path("empty.key") + u"\r");
    auto digest = Program::PromptForKeyfileHash(u"> ");
    ASSERT_TRUE(digest.has_value());
    EXPECT_EQ(Vec(*digest), kEmptyDigest);
  }
  {
    Vorlane::ScriptedPlatform platform(100, 30);
    // The missing file and the folder are each refused before Esc ends the prompt with no digest.
    platform.console.QueueKeys(u"nothing-here\r/tmp\x1b");
    EXPECT_FALSE(Program::PromptForKeyfileHash(u"> ").has_value());
    EXPECT_EQ(platform.console.PendingEvents(), 0u);
  }
}

}  // namespace

namespace {

// A file larger than any vault is refused from its size, before a byte of it
// is read (a sparse file: nothing is written to the disk).
TEST_F(UnlockTest, FileLargerThanAnyVaultIsRefusedBeforeReading) {
  TempFolder dir;
  const std::string native = dir.NativePath("huge.vault");
  dir.Write("huge.vault", "");
  // Truncating to one byte past the limit makes a sparse file, so the size check is reached
  // without writing any data.
  ASSERT_EQ(::truncate(native.c_str(), static_cast<off_t>(Program::kMaxVaultFileBytes + 1)), 0);
  Vorlane::ScriptedPlatform platform(TestSupport::WidthForTempPaths(160), 30);
  platform.console.QueueKeys(u"right\rx");
  Program::s_vaultPath = dir.Path("huge.vault");

  EXPECT_FALSE(Program::UnlockExistingVault());

  // The limit appears in the message in MiB.
  const std::u16string message =
      u"  Error: Could not open vault: '" + dir.Path("huge.vault") + u"' is too large: more than 256 MiB.";
  const int row = platform.console.FindRow(message);
  ASSERT_GE(row, 0) << Vorlane::Utf16ToUtf8(platform.console.BufferText());
  EXPECT_EQ(platform.console.ColorAt(2, row), ConsoleColor::Red);
}

// What a later save compares the disk with is the bytes this unlock read.
TEST_F(UnlockTest, UnlockRecordsTheFileItRead) {
  Vorlane::ScriptedPlatform platform(100, 30);
  platform.console.QueueKeys(u"right\r");
  Program::s_vaultPath = vaults_->plain;
  ASSERT_TRUE(Program::UnlockExistingVault());
  ASSERT_TRUE(Program::s_vaultFileDigest.has_value());
  // Rereads the file and hashes it to compare with the digest that the unlock stored.
  const Vorlane::SecureBytes file = Vorlane::ReadRegularFile(vaults_->plain, Program::kMaxVaultFileBytes);
  const Vorlane::SecureBytes digest = Vorlane::Sha256(file.view());
  EXPECT_TRUE(
      std::equal(digest.begin(), digest.end(), Program::s_vaultFileDigest->begin(), Program::s_vaultFileDigest->end()));
  // Unloading must drop the recorded digest along with the vault.
  Program::UnloadVault();
  EXPECT_FALSE(Program::s_vaultFileDigest.has_value());
}

}  // namespace
