/*
 * Runs Program::ImportAegis end to end on the FlowTest fixture: queued keys answer the path popup,
 * the password popup, the Y/N question and the final error or completion line, and each test then
 * reads the console buffer, Program::s_entries and the vault file. The three entries of the real
 * fixture backups are checked field by field and against known TOTP codes. Cases cover plaintext,
 * encrypted and bare backups, saving on and off, duplicates, a failing save, keeping a vault file
 * changed by another program, and the refusals for size, FIFO, missing files, bad paths, broken
 * structure and every decryption failure.
 */
#include "aegis/AegisImport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "AegisFlowTestSupport.h"
#include "AegisTestSupport.h"
#include "access/ChangedVaultQuestion.h"
#include "crypto/Sha256.h"
#include "platform/FileSystem.h"
#include "support/EntryBuilder.h"
#include "totp/Base32.h"
#include "totp/Totp.h"
#include "vault/AppState.h"
#include "vault/EncryptionEngine.h"
#include "vault/VaultContents.h"

namespace {

using TestSupport::TestEntry;

using Vorlane::ConsoleColor;
using Vorlane::ConsoleKey::Enter;
using Vorlane::ConsoleKey::Escape;

// A wrong password, a backup without a password slot and a damaged payload all end in this one
// message.
constexpr std::u16string_view kDecryptFailure =
    u"Could not decrypt Aegis backup. The password may be incorrect or the backup may be damaged.";

// Error rows start with a two-space margin and the "Error: " label, so tests search for the whole
// prefixed text.
std::u16string ErrorLine(std::u16string_view text) { return u"  Error: " + std::u16string(text); }

class AegisImportTest : public AegisFlowTest::FlowTest {
 protected:
  // Runs the import; every scripted key must have been used.
  void RunImport() {
    // A key left over means the import returned before a prompt the test scripted; the screen text
    // is printed to show where it stopped.
    Program::ImportAegis();
    EXPECT_EQ(console_.PendingEvents(), 0u) << Vorlane::Utf16ToUtf8(console_.BufferText());
  }
  // Imports a file holding `json` up to its end, one key answering the
  // error line or popup.
  void ImportExpectingOneMoreKey(const std::string& json, const std::vector<std::u16string>& typed = {}) {
    console_.Clear();  // so that only this import's lines are found
    // The path goes into the path popup, then any extra lines such as a password, and the final
    // Enter answers the error line or popup that ends the import.
    Type(WriteFile("backup.json", json));
    for (const std::u16string& line : typed) Type(line);
    Press(Enter);
    RunImport();
  }
  std::u16string Screen() const { return console_.BufferText(); }
};

// Known answers from an independent RFC 6238 implementation (Python's hmac)
// for the three TOTP entries of the real backups.
struct FixtureEntry {
  std::u16string name, issuer, account;
  std::u16string secret;
  std::int32_t digits, period;
  Program::TotpAlgorithm algorithm;
  std::u16string codeAt1700000000, codeAt59;
};
// Each entry uses a different digits count, period and algorithm, so a field mixed up between
// entries would change a code.
const FixtureEntry kFixtureEntries[] = {
    {u"Deno", u"Deno", u"Mason", u"4SJHB4GSD43FZBAI7C2HLRJGPQ", 6, 30, Program::TotpAlgorithm::Sha1, u"790195", u"526156"},
    {u"SPDX", u"SPDX", u"James", u"5OM4WOOGPLQEF6UGN3CPEOOLWU", 7, 20, Program::TotpAlgorithm::Sha256, u"9993814",
     u"1119156"},
    {u"Airbnb", u"Airbnb", u"Elijah", u"7ELGJSGXNCCTV3O6LKJWYFV2RA", 8, 50, Program::TotpAlgorithm::Sha512, u"65516786",
     u"11712489"},
};

// `first` is how many entries were in the vault before the import; imported entries must follow
// them, in backup order, with empty notes.
void ExpectFixtureEntries(std::size_t first) {
  ASSERT_EQ(Program::s_entries.size(), first + 3);
  for (std::size_t i = 0; i < 3; ++i) {
    const Program::TotpEntry& e = Program::s_entries[first + i];
    const FixtureEntry& x = kFixtureEntries[i];
    EXPECT_EQ(e.Name(), x.name);
    EXPECT_EQ(e.Issuer(), x.issuer);
    EXPECT_EQ(e.AccountName(), x.account);
    EXPECT_EQ(AegisTest::Base32Text(e.SecretBytes()->view()), x.secret);
    EXPECT_EQ(e.Digits(), x.digits);
    EXPECT_EQ(e.PeriodSeconds(), x.period);
    EXPECT_EQ(e.Algorithm(), x.algorithm);
    EXPECT_EQ(e.Notes(), u"");
    // Generating codes checks secret, digits, period and algorithm together; a single wrong field
    // gives a different code.
    EXPECT_EQ(Totp::Generate(e.SecretBytes()->view(), 1700000000, e.Digits(), e.PeriodSeconds(), e.Algorithm()),
              x.codeAt1700000000);
    EXPECT_EQ(Totp::Generate(e.SecretBytes()->view(), 59, e.Digits(), e.PeriodSeconds(), e.Algorithm()), x.codeAt59);
  }
}

TEST_F(AegisImportTest, RealPlaintextBackupImportsItsThreeTotpEntries) {
  Program::s_entries.push_back(TestEntry(u"Mine").SecretFromText("mine").Build());
  Type(AegisTest::FixturePath("aegis_plain.json"));
  // A lowercase y accepts the summary question.
  console_.QueueKeys(u"y");
  const auto start = platform_.clock.UtcNow();
  RunImport();
  ExpectFixtureEntries(1);
  EXPECT_EQ(Program::s_entries[0].Name(), u"Mine");
  const int row =
      console_.FindRow(u"  Import complete. Added: 3, overwritten: 0, duplicate skipped: 0. Vault has unsaved changes.");
  ASSERT_GE(row, 0) << Vorlane::Utf16ToUtf8(Screen());
  // Yellow marks a completion whose changes are unsaved; the encrypted-backup test shows green
  // once the vault is saved.
  EXPECT_EQ(console_.TextColor(row, u"Import complete."), ConsoleColor::Yellow);
  // The import waits exactly 3000 ms on the virtual clock after the completion line, so the test
  // sees the wait without real sleeping.
  EXPECT_EQ(platform_.clock.UtcNow() - start, std::chrono::milliseconds(3000));
  EXPECT_FALSE(Vorlane::FileExists(Program::s_vaultPath));  // automatic save is off
}

TEST_F(AegisImportTest, RealEncryptedBackupImportsWithItsPasswordAndSaves) {
  Program::s_automaticSave = true;
  Type(AegisTest::FixturePath("aegis_encrypted.json"));
  Type(u"test");
  console_.QueueKeys(u"Y");
  RunImport();
  ExpectFixtureEntries(0);
  const int row = console_.FindRow(u"  Import complete. Added: 3, overwritten: 0, duplicate skipped: 0. Changes saved.");
  ASSERT_GE(row, 0) << Vorlane::Utf16ToUtf8(Screen());
  EXPECT_EQ(console_.TextColor(row, u"Import complete."), ConsoleColor::Green);

  // The saved vault holds the three entries.
  const Vorlane::SecureBytes image = Vorlane::ReadRegularFile(Program::s_vaultPath);
  const Vorlane::SecureBytes contents =
      EncryptionEngine::Decrypt(image.view(), VaultTest::Chars(AegisFlowTest::kVaultPassword).view(), {});
  // Clearing memory first means the second check sees only what came from the file.
  Program::ClearEntriesSecurely();
  Program::LoadVaultPlaintext(contents.view());
  ExpectFixtureEntries(0);
}

TEST_F(AegisImportTest, SummaryCountsAndAnyKeyButYDeclines) {
  // N, Escape and Enter all decline; s_entries is reset each round so a wrong acceptance would
  // show as a size above 1.
  for (int key : {Vorlane::ConsoleKey::A + ('N' - 'A'), Escape, Enter}) {
    Program::s_entries = {TestEntry(u"Mine").SecretFromText("mine").Build()};
    Type(AegisTest::FixturePath("aegis_plain.json"));
    Press(key);
    RunImport();
    const std::vector<std::u16string> summary{
        u"  TOTP entries ready to import : 3", u"  Unsupported entries skipped  : 4",
        u"  Invalid entries skipped      : 0", u"", u"  Import these entries into the current vault? (Y/N)"};
    // The title sits on row 2 and the summary rows from row 4, with a blank row before the
    // question.
    EXPECT_NE(console_.Row(2).find(u"IMPORT - AEGIS AUTHENTICATOR"), std::u16string::npos);
    for (std::size_t i = 0; i < summary.size(); ++i) EXPECT_EQ(console_.Row(4 + static_cast<int>(i)), summary[i]);
    ASSERT_EQ(Program::s_entries.size(), 1u);
    EXPECT_EQ(console_.FindRow(u"Import complete"), -1);
  }
}

// When nothing is ready, the message depends on the counts: any unsupported element gives "No
// supported", while only invalid ones, or an empty array, give "No valid". For example, [hotp, 3,
// totp without info] is 1 unsupported and 2 invalid, so "No supported". Refusals thrown by the
// form or entries checks get the "Could not import Aegis export:" prefix instead.
TEST_F(AegisImportTest, StructuralFailuresShowTheirErrorLine) {
  const struct {
    const char* json;
    std::u16string line;
  } cases[] = {
      {"[1, 2]", u"Could not import Aegis export: Aegis export root must be a JSON object."},
      {R"({"db": null, "entries": []})", u"Could not import Aegis export: Aegis export contains an invalid db field."},
      {R"({"db": [], "entries": []})", u"Could not import Aegis export: Aegis export contains an invalid db field."},
      {R"({"entries": {}})", u"Could not import Aegis export: Aegis export does not contain an entries array."},
      {R"({"db": {"version": 1}})", u"Could not import Aegis export: Aegis export does not contain an entries array."},
      {R"({"version": 1})", u"Could not import Aegis export: File does not look like an Aegis vault export."},
      {R"({"entries": []})", u"No valid TOTP entries were found in the Aegis export."},
      {R"({"entries": [{"type": "hotp"}, {"type": "steam"}]})",
       u"No supported TOTP entries were found in the Aegis export."},
      {R"({"entries": [{"type": "hotp"}, 3, {"type": "totp"}]})",
       u"No supported TOTP entries were found in the Aegis export."},
      {R"({"entries": [3, {"type": "totp", "info": {"secret": "A"}}]})",
       u"No valid TOTP entries were found in the Aegis export."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    ImportExpectingOneMoreKey(c.json);
    EXPECT_GE(console_.FindRow(ErrorLine(c.line)), 0) << Vorlane::Utf16ToUtf8(Screen());
    EXPECT_GE(console_.FindRow(u"  Press any key to return..."), 0);
    // A refused import merges nothing into the vault.
    EXPECT_TRUE(Program::s_entries.empty());
  }
}

// Parser errors use their own "Invalid Aegis JSON:" prefix rather than the general import prefix.
TEST_F(AegisImportTest, JsonSyntaxErrorsHaveTheirOwnPrefix) {
  ImportExpectingOneMoreKey(R"({"entries": [})");
  EXPECT_GE(console_.FindRow(u"  Error: Invalid Aegis JSON: "), 0) << Vorlane::Utf16ToUtf8(Screen());
}

// A file without "db" is read as a bare database; its string digits "8", "sha-256" algorithm and
// spaced lowercase secret go through the lenient readers, the blank issuer leaves the account as
// the name, and the hotp element is skipped.
TEST_F(AegisImportTest, BareDatabaseWithCommentsAndTrailingCommasImports) {
  Type(WriteFile("bare.json", R"({
      // exported by hand
      "entries": [
        {"type": "totp", "name": "alice", "issuer": "", "note": " n ",
         "info": {"secret": "jbsw y3dp-ehpk3pxp", "digits": "8", "algo": "sha-256",},},
        /* a counter-based one */ {"type": "hotp", "name": "h", "info": {"secret": "JBSWY3DP"}},
      ],
    })"));
  console_.QueueKeys(u"y");
  RunImport();
  ASSERT_EQ(Program::s_entries.size(), 1u);
  const Program::TotpEntry& e = Program::s_entries[0];
  EXPECT_EQ(e.Name(), u"alice");
  EXPECT_EQ(e.AccountName(), u"alice");
  EXPECT_EQ(e.Notes(), u"n");
  EXPECT_EQ(e.Digits(), 8);
  EXPECT_EQ(e.PeriodSeconds(), 30);
  EXPECT_EQ(e.Algorithm(), Program::TotpAlgorithm::Sha256);
  EXPECT_EQ(AegisTest::Base32Text(e.SecretBytes()->view()), u"JBFHX9CSUMMI2IFV");
}

TEST_F(AegisImportTest, AllDuplicatesSkippedShowsGreenCountsAndDoesNotSave) {
  Program::s_automaticSave = true;
  // The existing entry's secret bytes match what the backup's secret decodes to, so both backup
  // elements count as duplicates of it.
  Program::s_entries = {TestEntry(u"Mine").SecretFromText("Hello!\xde\xad\xbe\xef").Build()};
  Type(WriteFile("dup.json", R"({"entries": [{"type": "totp", "name": "x", "info": {"secret": "JBSWY3DPEHPK3PXP"}},
                                              {"type": "totp", "name": "y", "info": {"secret": "JBFHX9CSUMMI2IFV"}}]})"));
  // "y" accepts the summary and "k" answers the completion line.
  console_.QueueKeys(u"yk");
  RunImport();
  const int row = console_.FindRow(u"  Import complete. Added: 0, overwritten: 0, duplicate skipped: 2.");
  ASSERT_GE(row, 0) << Vorlane::Utf16ToUtf8(Screen());
  EXPECT_EQ(console_.Row(row), u"  Import complete. Added: 0, overwritten: 0, duplicate skipped: 2.");
  EXPECT_EQ(console_.TextColor(row, u"Import complete."), ConsoleColor::Green);
  // Nothing was added, so no save happens even with automatic save on; the completion line is
  // green and carries no save note.
  EXPECT_FALSE(Vorlane::FileExists(Program::s_vaultPath));
  ASSERT_EQ(Program::s_entries.size(), 1u);
  EXPECT_EQ(Program::s_entries[0].Name(), u"Mine");
}

// The save fails (the vault's folder is a file); the error is shown, the
// merged entries stay in memory and the import returns normally.
TEST_F(AegisImportTest, FailedSaveIsReportedAndTheEntriesStay) {
  Program::s_automaticSave = true;
  // The vault path runs through a regular file, so writing the vault must fail.
  Program::s_vaultPath = Vorlane::Utf8ToUtf16(WriteFile("not-a-folder", "x") + "/test.vault");
  Type(AegisTest::FixturePath("aegis_plain.json"));
  console_.QueueKeys(u"y");
  // The Enter answers the error line after the save failure.
  Press(Enter);
  RunImport();
  EXPECT_GE(console_.FindRow(u"  Error: Could not import Aegis export: "), 0) << Vorlane::Utf16ToUtf8(Screen());
  EXPECT_EQ(console_.FindRow(u"Import complete"), -1);
  // The merged entries stay in memory after the failed save.
  ExpectFixtureEntries(0);
}

// Another program saved the vault file since this window did, and the user
// keeps that file at the save's question: the entries are merged into this
// window, and the import says they are not saved rather than that it failed.
TEST_F(AegisImportTest, KeepingAnotherProgramsVaultFileKeepsTheEntriesUnsaved) {
  const Program::ScopedChangedVaultQuestion ask;
  Program::s_automaticSave = true;
  Program::s_vaultPath = Vorlane::Utf8ToUtf16(WriteFile("work.vault", "another program's vault"));
  // The recorded digest is that of empty input, which does not match the file's contents, so the
  // save sees the file as changed by another program and asks.
  Program::s_vaultFileDigest = Vorlane::Sha256(std::span<const std::uint8_t>());
  Type(AegisTest::FixturePath("aegis_plain.json"));
  // "y" accepts the import and "n" keeps the other program's file at the changed-vault question.
  console_.QueueKeys(u"yn");
  Press(Enter);
  RunImport();
  EXPECT_GE(console_.FindRow(ErrorLine(Program::kImportKeptUnsaved)), 0) << Vorlane::Utf16ToUtf8(Screen());
  EXPECT_EQ(console_.FindRow(u"Could not import Aegis export"), -1);
  ExpectFixtureEntries(0);
  // The other program's file keeps its size, so it was not overwritten.
  EXPECT_EQ(Vorlane::ReadRegularFile(Program::s_vaultPath).size(), std::string("another program's vault").size());
}

// A file far larger than any backup is refused from its size before it is
// read (a sparse file: nothing is written to the disk).
TEST_F(AegisImportTest, FileLargerThanAnyBackupIsRefusedBeforeReading) {
  const std::string path = WriteFile("huge.json", "");
  // Truncating an empty file to one byte past kMaxAegisBackupBytes makes a sparse file of that
  // size; the refusal must come from the size alone.
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(Program::kMaxAegisBackupBytes + 1)), 0);
  Type(path);
  Press(Enter);
  RunImport();
  // The path's length decides where the line is broken inside the window;
  // it reads whole across the rows it takes, each after the margin.
  const std::u16string line = ErrorLine(u"Could not import Aegis export: '" + Vorlane::Utf8ToUtf16(path) +
                                        u"' is too large: more than 64 MiB.");
  const int row = console_.FindRow(ErrorLine(u"Could not import Aegis export: '"));
  ASSERT_GE(row, 0) << Vorlane::Utf16ToUtf8(Screen());
  std::u16string shown = console_.Row(row);
  // Each following row drops its two-space margin and is joined with a space, undoing a wrap made
  // at a space, until the first empty row.
  for (int next = row + 1; !console_.Row(next).empty(); ++next) {
    EXPECT_TRUE(console_.Row(next).starts_with(u"  ")) << Vorlane::Utf16ToUtf8(Screen());
    shown += u" " + console_.Row(next).substr(2);
  }
  EXPECT_EQ(Vorlane::Utf16ToUtf8(shown), Vorlane::Utf16ToUtf8(line)) << Vorlane::Utf16ToUtf8(Screen());
  // Column 2 is the first character after the margin, where the red error text begins.
  EXPECT_EQ(console_.ColorAt(2, row), ConsoleColor::Red);
}

TEST_F(AegisImportTest, EncryptedBackupFailures) {
  const std::string slot = AegisTest::PasswordSlot(u"right").Json();
  const std::string emptySlot = AegisTest::PasswordSlot(u"").Json();
  const AegisTest::Database good(R"({"entries": [{"type": "totp", "name": "a", "info": {"secret": "JBSWY3DP"}}]})");
  const AegisTest::Database notObject("[1]");
  const AegisTest::Database broken("{\"entries\": [");
  AegisTest::Slot hostile = AegisTest::PasswordSlot(u"right");
  // n = 1048576, r = 4 and p = 16 multiply to 67108864. Placed second behind a slot that would
  // open the backup, it still makes the import refuse, so the work limit is checked before the
  // first slot is tried.
  hostile.n = "1048576";
  hostile.r = "4";
  hostile.p = "16";
  const struct {
    const char* what;
    std::string json;
    std::u16string password;
    std::u16string shown;  // a row that starts so
    std::size_t entries;
  } cases[] = {
      {"wrong password", AegisTest::Backup({slot}, good.Params(), good.payload), u"wrong",
       std::u16string(kDecryptFailure.substr(0, 60)), 0},
      {"no password slot", AegisTest::Backup({}, good.Params(), good.payload), u"right",
       std::u16string(kDecryptFailure.substr(0, 60)), 0},
      {"damaged payload", AegisTest::Backup({slot}, good.Params(), "AAAA" + good.payload.substr(4)), u"right",
       std::u16string(kDecryptFailure.substr(0, 60)), 0},
      {"no header", R"({"db": "AAAA"})", u"right",
       ErrorLine(u"Could not import Aegis export: Encrypted Aegis backup is missing its header."), 0},
      {"bad Base64", AegisTest::Backup({slot}, good.Params(), "!!!!"), u"right",
       ErrorLine(u"Could not import Aegis export: Aegis database payload is not valid Base64."), 0},
      {"database not an object", AegisTest::Backup({slot}, notObject.Params(), notObject.payload), u"right",
       ErrorLine(u"Could not import Aegis export: Decrypted Aegis database is not a JSON object."), 0},
      {"database not JSON", AegisTest::Backup({slot}, broken.Params(), broken.payload), u"right",
       ErrorLine(u"Invalid Aegis JSON: "), 0},
      {"too much key-derivation work", AegisTest::Backup({slot, hostile.Json()}, good.Params(), good.payload),
       u"right", ErrorLine(u"Could not import Aegis export: Aegis backup asks for more key-derivation work than"), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The password is typed into the password popup; the Enter queued by the helper then answers
    // the error line.
    ImportExpectingOneMoreKey(c.json, {c.password});
    EXPECT_GE(console_.FindRow(c.shown), 0) << Vorlane::Utf16ToUtf8(Screen());
    EXPECT_EQ(Program::s_entries.size(), c.entries);
  }
  // An empty password is passed on like any other.
  Type(WriteFile("empty.json", AegisTest::Backup({slot, emptySlot}, good.Params(), good.payload)));
  Press(Enter);
  console_.QueueKeys(u"y");
  RunImport();
  ASSERT_EQ(Program::s_entries.size(), 1u);
  EXPECT_EQ(Program::s_entries[0].Name(), u"a");
}

TEST_F(AegisImportTest, CancelledOrEmptyAnswersEndSilently) {
  const std::string path = AegisTest::FixturePath("aegis_encrypted.json");
  // Esc at the path popup; an answer of only quotes; Esc at the password popup.
  Press(Escape);
  RunImport();
  Type(u"\"  \"");
  RunImport();
  // A path of only spaces also ends the import without a message.
  Type(u"   ");
  RunImport();
  Type(path);
  Press(Escape);
  RunImport();
  EXPECT_TRUE(Program::s_entries.empty());
  EXPECT_EQ(console_.FindRow(u"Error"), -1);
  EXPECT_EQ(console_.FindRow(u"Import complete"), -1);
}

TEST_F(AegisImportTest, PathsAreCleanedAndCheckedBeforeReading) {
  // Between quotes and relative to the working folder.
  WriteFile("quoted.json", AegisTest::ReadFile(AegisTest::FixturePath("aegis_plain.json")));
  // Spaces and quotes around the path are stripped, and the relative name resolves against the
  // working folder that the fixture moved into the temporary folder.
  Type(u"  \"quoted.json\"  ");
  console_.QueueKeys(u"y");
  RunImport();
  EXPECT_EQ(Program::s_entries.size(), 3u);

  // A missing file and a folder both get the same red "does not exist" line.
  for (const std::string& missing : {Native("nothing.json"), dir_.Native()}) {
    Type(missing);
    Press(Enter);
    RunImport();
    EXPECT_GE(console_.FindRow(u"Aegis import file does not exist."), 0);
    EXPECT_EQ(console_.TextColor(console_.FindRow(u"Aegis import file does not exist."),
                                 u"Aegis import file does not exist."),
              ConsoleColor::Red);
    // Clearing keeps the previous round's line from satisfying the next search.
    console_.Clear();
  }
}

TEST_F(AegisImportTest, RelativePathWithoutAWorkingFolderIsAnInvalidPath) {
  const std::string gone = Native("gone");
  // The folder is removed while it is the working folder, so a relative path has nothing to
  // resolve against; TearDown later changes back to the saved folder.
  ASSERT_EQ(::mkdir(gone.c_str(), 0700), 0);
  ASSERT_EQ(::chdir(gone.c_str()), 0);
  ASSERT_EQ(::rmdir(gone.c_str()), 0);
  Type(u"backup.json");
  Press(Enter);
  RunImport();
  EXPECT_GE(console_.FindRow(u"Invalid path: "), 0) << Vorlane::Utf16ToUtf8(Screen());
}

// A FIFO would block a plain open; the import refuses it at once.
TEST_F(AegisImportTest, FifoIsRefusedWithoutBlocking) {
  const std::string fifo = Native("pipe.json");
  // The FIFO has no writer, so a plain open would wait; the refusal shows it is detected as not a
  // regular file.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  Type(fifo);
  Press(Enter);
  RunImport();
  EXPECT_GE(console_.FindRow(u"  Error: Could not import Aegis export: "), 0) << Vorlane::Utf16ToUtf8(Screen());
  EXPECT_GE(console_.FindRow(u"is not a regular file."), 0);
}

}  // namespace
