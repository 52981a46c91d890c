/*
 * Drives the Aegis export flow through a scripted console on the fixture's test platform. Queued
 * keys answer the file-name, overwrite and password prompts, then ExportAegis runs, and the tests
 * check the screen, the written file and its mode. Written files are compared whole against
 * hand-written layouts, read by Python's JSON reader, opened by an independent script, and taken
 * back through ImportAegis. Other tests plant folders, links and late files at the target or at
 * temporary names, make the data folder writable by others, remove the working folder, and scan
 * the stack for Base32 secret text left behind.
 */
#include "aegis/AegisExport.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "AegisFlowTestSupport.h"
#include "AegisTestSupport.h"
#include "aegis/AegisImport.h"
#include "crypto/StackScrub.h"
#include "kit/Seams.h"
#include "platform/FileSystem.h"
#include "support/EntryBuilder.h"
#include "support/PromptHook.h"
#include "support/SaveBlocker.h"
#include "support/StackProbe.h"
#include "totp/Base32.h"
#include "vault/AppState.h"

namespace {

using TestSupport::TestEntry;

using Vorlane::ConsoleColor;
using Vorlane::ConsoleKey::Enter;
using Vorlane::ConsoleKey::Escape;
using Vorlane::ConsoleKey::RightArrow;

// Runs a command, returning its exit status and what it printed.
int RunCommand(const std::string& command, std::string& printed) {
  // Returns -1 when the pipe cannot be opened, otherwise pclose's wait status, which is 0 only for
  // a clean exit. Output read so far stays in printed even when the command fails.
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) printed.append(buffer, n);
  return ::pclose(pipe);
}

// True only when /usr/bin/python3 is executable and can import the module; the import's error text
// is discarded.
bool HavePython(const char* module) {
  if (::access("/usr/bin/python3", X_OK) != 0) return false;
  return std::system(("/usr/bin/python3 -c 'import " + std::string(module) + "' 2>/dev/null").c_str()) == 0;
}

class AegisExportTest : public AegisFlowTest::FlowTest {
 protected:
  // Every queued key must be used by the export, so a prompt that is skipped or added shows up as
  // leftover events, reported together with the screen text.
  void RunExport(bool encrypted) {
    Program::ExportAegis(encrypted);
    EXPECT_EQ(console_.PendingEvents(), 0u) << Vorlane::Utf16ToUtf8(console_.BufferText());
  }
  std::u16string Screen() const { return console_.BufferText(); }
  // The full path of the name in the fixture's folder, as UTF-16, the form the program prints it
  // in.
  std::u16string Full(const std::string& name) const { return Vorlane::Utf8ToUtf16(Native(name)); }
};

TEST(AegisExportNameTest, DefaultNameIsTheVaultNameWithoutItsLastExtension) {
  const struct {
    std::u16string vault, plain, encrypted;
  } cases[] = {
      {u"totp.vault", u"totp-aegis.json", u"totp-aegis-encrypted.json"},
      {u"my.backup.vault", u"my.backup-aegis.json", u"my.backup-aegis-encrypted.json"},
      {u"plain", u"plain-aegis.json", u"plain-aegis-encrypted.json"},
      {u"folder/inner.vault", u"inner-aegis.json", u"inner-aegis-encrypted.json"},
  };
  // Only the last extension is removed and any folder part is dropped: my.backup.vault keeps
  // .backup, and a name with no dot is used as it stands.
  for (const auto& c : cases) {
    EXPECT_EQ(Program::DefaultAegisExportName(c.vault, false), c.plain);
    EXPECT_EQ(Program::DefaultAegisExportName(c.vault, true), c.encrypted);
  }
}

TEST_F(AegisExportTest, EmptyVaultOnlySaysSo) {
  for (bool encrypted : {false, true}) {
    // The queued keys must all be used up, as RunExport checks, and no file may appear for either
    // kind of export.
    Type(u"ignored.json");
    RunExport(encrypted);
    EXPECT_GE(console_.FindRow(u"The vault contains no TOTP entries to export."), 0);
    EXPECT_GE(console_.FindRow(u"Press Enter or Esc to return:"), 0);
    EXPECT_TRUE(Vorlane::ListFiles(dir_.Path()).empty());
  }
}

// The whole plaintext file, written out by hand from the backup layout.
TEST_F(AegisExportTest, PlaintextGoesToTheDefaultNameInTheWorkingFolder) {
  // The single entry's UUID is bytes 0..15 of the counting source. Byte 0x06 becomes 0x46 for the
  // version, and 0x08 becomes 0x88 for the variant.
  AegisTest::CountingRandom random;
  Program::s_entries = {TestEntry(u"GitHub")
                            .Issuer(u"Git&Hub")
                            .Account(u"octo")
                            .SecretFromText("12345678901234567890")
                            .Digits(8)
                            .Period(60)
                            .Algorithm(Program::TotpAlgorithm::Sha256)
                            .Notes(u"a\"b")
                            .Build()};
  // Takes the default name, which is test-aegis.json here.
  Press(Enter);
  const auto start = platform_.clock.UtcNow();
  RunExport(false);

  const std::string expected =
      "{\r\n"
      "  \"version\": 1,\r\n"
      "  \"header\": {\r\n"
      "    \"slots\": null,\r\n"
      "    \"params\": null\r\n"
      "  },\r\n"
      "  \"db\": {\r\n"
      "    \"version\": 3,\r\n"
      "    \"entries\": [\r\n"
      "      {\r\n"
      "        \"type\": \"totp\",\r\n"
      "        \"uuid\": \"00010203-0405-4607-8809-0a0b0c0d0e0f\",\r\n"
      "        \"name\": \"octo\",\r\n"
      "        \"issuer\": \"Git\\u0026Hub\",\r\n"
      "        \"note\": \"a\\u0022b\",\r\n"
      "        \"favorite\": false,\r\n"
      "        \"icon\": null,\r\n"
      "        \"icon_mime\": null,\r\n"
      "        \"icon_hash\": null,\r\n"
      "        \"info\": {\r\n"
      "          \"secret\": \"GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ\",\r\n"
      "          \"algo\": \"SHA256\",\r\n"
      "          \"digits\": 8,\r\n"
      "          \"period\": 60\r\n"
      "        },\r\n"
      "        \"groups\": []\r\n"
      "      }\r\n"
      "    ],\r\n"
      "    \"groups\": []\r\n"
      "  }\r\n"
      "}";
  const std::string path = Native("test-aegis.json");
  EXPECT_EQ(AegisTest::ReadFile(path), expected);
  EXPECT_EQ(Mode(path), 0600u);
  // The fixed .tmp name must not be left next to the result.
  EXPECT_FALSE(Vorlane::FileExists(Full("test-aegis.json.tmp")));
  const int row = console_.FindRow(u"  Aegis JSON exported: " + Full("test-aegis.json"));
  ASSERT_GE(row, 0) << Vorlane::Utf16ToUtf8(Screen());
  EXPECT_EQ(console_.TextColor(row, u"Aegis JSON exported:"), ConsoleColor::Green);
  // The export advances the fake clock by exactly 3000 ms, so any added or lost wait fails here.
  EXPECT_EQ(platform_.clock.UtcNow() - start, std::chrono::milliseconds(3000));
}

TEST_F(AegisExportTest, PlaintextExportOpensInPythonsJsonReader) {
  if (!HavePython("json")) GTEST_SKIP() << "no /usr/bin/python3";
  Program::s_entries = {TestEntry(u"Caf\u00e9")
                            .Issuer(u"\U0001F511 <Keys> & 'co' +`")
                            .SecretFromText(std::string("\x00\xff", 2))
                            .Digits(10)
                            .Period(300)
                            .Algorithm(Program::TotpAlgorithm::Sha512)
                            .Notes(u"line1\nline2\t\"q\" \\ end")
                            .Build(),
                        TestEntry(u"Plain").Account(u"me@example.com").SecretFromText("k").Build()};
  // The answer is a relative name whose folder does not exist yet.
  Type(u"out/plain.json");
  RunExport(false);
  const std::string path = Native("out/plain.json");
  ASSERT_TRUE(Vorlane::FileExists(Vorlane::Utf8ToUtf16(path)));
  EXPECT_EQ(Mode(path), 0600u);
  std::string printed;
  // The script checks that every byte is ASCII, parses the file as JSON, and prints the decoded
  // fields re-encoded as ASCII JSON. A wrong escape therefore either fails to parse or changes the
  // printed line.
  const int status = RunCommand(
      "/usr/bin/python3 -c 'import json, sys\n"
      "raw = open(sys.argv[1], \"rb\").read()\n"
      "assert all(b < 0x80 for b in raw)\n"
      "d = json.loads(raw.decode(\"ascii\"))[\"db\"]\n"
      "for e in d[\"entries\"]:\n"
      "    i = e[\"info\"]\n"
      "    print(json.dumps([e[\"name\"], e[\"issuer\"], e[\"note\"], i[\"secret\"], i[\"algo\"], i[\"digits\"], "
      "i[\"period\"]], ensure_ascii=True))' '" +
          path + "'",
      printed);
  ASSERT_EQ(status, 0) << printed;
  // Secret bytes 00 ff split as 00000 00011 11111 1(0000), which gives AD7Q. The second entry has
  // no issuer or note and the defaults SHA1, 6 digits and 30 s; its name is the account, and "k"
  // (0x6b) gives NM.
  EXPECT_EQ(printed,
            "[\"Caf\\u00e9\", \"\\ud83d\\udd11 <Keys> & 'co' +`\", \"line1\\nline2\\t\\\"q\\\" \\\\ end\", \"AD7Q\", "
            "\"SHA512\", 10, 300]\n"
            "[\"me@example.com\", \"\", \"\", \"NM\", \"SHA1\", 6, 30]\n");
}

// The encrypted file's layout with a fixed random source; its key, tags and
// payload are checked by opening it with an independent implementation.
TEST_F(AegisExportTest, EncryptedExportHasTheBackupLayoutAndOpensIndependently) {
  AegisTest::CountingRandom random;
  Program::s_entries = {TestEntry(u"Name")
                            .Issuer(u"Issuer")
                            .SecretFromText("12345678901234567890")
                            .Digits(7)
                            .Period(20)
                            .Notes(u"n")
                            .Build()};
  // The three answers are the default name, the password and its confirmation.
  Press(Enter);      // the default name
  Type(u"p\u00e4ss");  // password
  Type(u"p\u00e4ss");  // confirmation
  RunExport(true);
  const std::string path = Native("test-aegis-encrypted.json");
  ASSERT_GE(console_.FindRow(u"  Encrypted Aegis JSON exported: " + Full("test-aegis-encrypted.json")), 0)
      << Vorlane::Utf16ToUtf8(Screen());
  EXPECT_EQ(Mode(path), 0600u);

  std::string text = AegisTest::ReadFile(path);
  text = std::regex_replace(text, std::regex("\"key\": \"[0-9a-f]{64}\""), "\"key\": \"KEY\"");
  text = std::regex_replace(text, std::regex("\"tag\": \"[0-9a-f]{32}\""), "\"tag\": \"TAG\"");
  text = std::regex_replace(text, std::regex(R"re("db": "([A-Za-z0-9/=]|\\u002B)+")re"), "\"db\": \"PAYLOAD\"");
  // One entry takes UUID bytes 0..15 and the master key 16..47. So the salt is 48..79
  // (0x30..0x4f), the key nonce 80..91, the database nonce 92..103 and the slot UUID 104..119. In
  // the UUID, 0x6e becomes 0x4e and 0x70 becomes 0xb0 with the variant bits.
  const std::string expected =
      "{\r\n"
      "  \"version\": 1,\r\n"
      "  \"header\": {\r\n"
      "    \"slots\": [\r\n"
      "      {\r\n"
      "        \"type\": 1,\r\n"
      "        \"uuid\": \"68696a6b-6c6d-4e6f-b071-727374757677\",\r\n"
      "        \"key\": \"KEY\",\r\n"
      "        \"key_params\": {\r\n"
      "          \"nonce\": \"505152535455565758595a5b\",\r\n"
      "          \"tag\": \"TAG\"\r\n"
      "        },\r\n"
      "        \"n\": 32768,\r\n"
      "        \"r\": 8,\r\n"
      "        \"p\": 1,\r\n"
      "        \"salt\": \"303132333435363738393a3b3c3d3e3f404142434445464748494a4b4c4d4e4f\"\r\n"
      "      }\r\n"
      "    ],\r\n"
      "    \"params\": {\r\n"
      "      \"nonce\": \"5c5d5e5f6061626364656667\",\r\n"
      "      \"tag\": \"TAG\"\r\n"
      "    }\r\n"
      "  },\r\n"
      "  \"db\": \"PAYLOAD\"\r\n"
      "}";
  EXPECT_EQ(text, expected);

  if (!HavePython("cryptography.hazmat.primitives.ciphers.aead")) GTEST_SKIP() << "no python3 cryptography";
  const std::filesystem::path script = std::filesystem::path(VORLANE_SOURCE_DIR) / "tests/aegis/open_backup.py";
  std::string printed;
  // \xc3\xa4 is ä in UTF-8, so the script receives the same password that was typed.
  ASSERT_EQ(RunCommand("/usr/bin/python3 '" + script.string() + "' '" + path + "' 'p\xc3\xa4ss'", printed), 0)
      << printed;
  // The account is blank, so the entry's name is what travels as the name.
  EXPECT_EQ(printed, "totp\tName\tIssuer\tn\tGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ\tSHA1\t7\t20\n");
}

// Secrets whose Base32 text is known from outside: the RFC 6238 seed and
// the example secret of Google Authenticator's key format.
struct KnownSecret {
  // The same Base32 text is held in both encodings, so the stack can be searched for either form.
  std::string_view bytes;
  std::string_view base32;
  std::u16string_view base32Utf16;
};
constexpr KnownSecret kKnownSecrets[] = {
    {"12345678901234567890", "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ", u"GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ"},
    {"Hello!\xde\xad\xbe\xef", "JBSWY3DPEHPK3PXP", u"JBSWY3DPEHPK3PXP"},
};

// Does nothing; the signal is raised only for the register save the kernel makes when delivering
// it.
void IgnoreSignal(int) {}

// Copies of any 8 characters in a row of a known secret's text, UTF-8 or
// UTF-16, on the stack below the caller once a signal has come, as a
// window's resize brings one: the kernel saves every register on the stack
// for the handler, so a secret still in one is found there. The needles are
// views of the constants above, so looking makes no copy of its own.
__attribute__((noinline)) int SecretTextLeftOnTheStack() {
  struct sigaction quiet {};
  struct sigaction before {};
  // The previous action is saved and restored afterwards, so SIGUSR1 is left as it was found.
  quiet.sa_handler = IgnoreSignal;
  ::sigaction(SIGUSR1, &quiet, &before);
  ::raise(SIGUSR1);
  ::sigaction(SIGUSR1, &before, nullptr);
  int copies = 0;
  for (const KnownSecret& secret : kKnownSecrets) {
    // Every 8-character window of each Base32 text is a needle: 8 bytes in UTF-8 and 16 bytes in
    // UTF-16. A 16-character text gives 9 windows for each encoding.
    for (std::size_t i = 0; i + 8 <= secret.base32.size(); ++i) {
      const auto utf8 = reinterpret_cast<const std::uint8_t*>(secret.base32.data() + i);
      const auto utf16 = reinterpret_cast<const std::uint8_t*>(secret.base32Utf16.data() + i);
      // Only kStackScrubBytes below the caller are searched, the same span constant the program's
      // stack scrub uses.
      copies += TestSupport::StackCopiesBelowCaller({utf8, 8}, Vorlane::kStackScrubBytes);
      copies += TestSupport::StackCopiesBelowCaller({utf16, 16}, Vorlane::kStackScrubBytes);
    }
  }
  return copies;
}

// Building the file carries every secret's text through registers and the
// frames below the export; both are zeroed once it is done, as after a key
// derivation.
TEST_F(AegisExportTest, LeavesNoSecretTextOnTheStack) {
  for (const bool encrypted : {false, true}) {
    SCOPED_TRACE(encrypted);
    // The entries are replaced on each pass, so only the known secrets are exported.
    Program::s_entries.clear();
    for (const KnownSecret& secret : kKnownSecrets)
      Program::s_entries.push_back(TestEntry(u"Known").SecretFromText(secret.bytes).Build());
    Type(encrypted ? u"stack-encrypted.json" : u"stack.json");
    if (encrypted) {
      Type(u"pw");
      Type(u"pw");
    }
    RunExport(encrypted);
    // The stack is checked right after the export returns, before other work overwrites that
    // region.
    EXPECT_EQ(SecretTextLeftOnTheStack(), 0);
  }
}

TEST_F(AegisExportTest, FilePopupShowsTheFormsTexts) {
  Program::s_entries = {TestEntry(u"a").SecretFromText("secret").Build()};
  const struct {
    bool encrypted;
    std::u16string title, subtitle, label;
    bool hint;
  } cases[] = {
      {false, u"EXPORT - AEGIS JSON", u"Creates a plaintext Aegis JSON export.", u"Output file [test-aegis.json]:",
       true},
      {true, u"EXPORT - AEGIS ENCRYPTED JSON", u"Creates a password-encrypted Aegis JSON vault.",
       u"Output file [test-aegis-encrypted.json]:", false},
  };
  for (const auto& c : cases) {
    console_.Clear();
    Press(Escape);
    // Esc at the file prompt ends the export with only the form drawn, so its texts can be checked
    // and no file is written.
    RunExport(c.encrypted);
    EXPECT_GE(console_.FindRow(c.title), 0);
    EXPECT_GE(console_.FindRow(c.subtitle), 0);
    EXPECT_GE(console_.FindRow(c.label), 0);
    const int hint = console_.FindRow(u"Warning: plaintext export contains all TOTP secrets unencrypted.");
    // The yellow warning appears only on the plaintext form.
    EXPECT_EQ(hint >= 0, c.hint);
    if (c.hint) {
      EXPECT_EQ(console_.TextColor(hint, u"Warning: plaintext export contains all TOTP secrets unencrypted."),
                ConsoleColor::Yellow);
    }
    EXPECT_TRUE(Vorlane::ListFiles(dir_.Path()).empty());
  }
}

TEST_F(AegisExportTest, RelativeTargetCreatesMissingFolders) {
  Program::s_entries = {TestEntry(u"a").SecretFromText("secret").Build()};
  // The spaces and the surrounding quotes are removed from the answer before it is used as a path.
  Type(u"  \"new/deeper/x.json\"  ");
  RunExport(false);
  EXPECT_TRUE(Vorlane::FileExists(Full("new/deeper/x.json")));
  // Folders created for the target get mode 0700.
  EXPECT_EQ(Mode(Native("new")), 0700u);
}

TEST_F(AegisExportTest, AnswerOfOnlyQuotesWritesToTheDataFolder) {
  Program::s_entries = {TestEntry(u"a").SecretFromText("secret").Build()};
  Program::s_vaultName = u"work.vault";
  const std::u16string expected = Full("data/Vorlane/work-aegis.json");
  // An answer of only two quotes means the data folder, with the vault name plus -aegis.json as
  // the file name.
  Type(u"\"\"");
  RunExport(false);
  EXPECT_TRUE(Vorlane::FileExists(expected));
  EXPECT_GE(console_.FindRow(u"  Aegis JSON exported: " + expected), 0) << Vorlane::Utf16ToUtf8(Screen());
}

// A data folder others may write to takes no export: the answer is refused
// with the folder and the reason, and nothing is written there.
TEST_F(AegisExportTest, AnswerOfOnlyQuotesRefusesADataFolderOthersMayWriteTo) {
  Program::s_entries = {TestEntry(u"a").SecretFromText("secret").Build()};
  Program::s_vaultName = u"work.vault";
  std::filesystem::create_directories(Native("data/Vorlane"));
  // Mode 0777 lets others write to the folder, so the answer must be refused and nothing created
  // there.
  ASSERT_EQ(::chmod(Native("data/Vorlane").c_str(), 0777), 0);
  Type(u"\"\"");
  // Enter closes the error message.
  Press(Enter);
  RunExport(false);
  std::u16string shown = Screen();
  EXPECT_GE(console_.FindRow(u"Invalid output path: "), 0) << Vorlane::Utf16ToUtf8(shown);
  EXPECT_NE(shown.find(u"Others may write to the folder"), std::u16string::npos) << Vorlane::Utf16ToUtf8(shown);
  EXPECT_TRUE(std::filesystem::is_empty(Native("data/Vorlane")));
}

TEST_F(AegisExportTest, ExistingTargetIsReplacedOnlyWhenConfirmed) {
  Program::s_entries = {TestEntry(u"a").SecretFromText("secret").Build()};
  const std::string path = WriteFile("test-aegis-encrypted.json", "keep me");
  // Cancel, and Esc, at the overwrite question: untouched, no password asked.
  Press(Enter);
  // RightArrow moves the choice to Cancel, and Enter confirms it.
  Press(RightArrow);
  Press(Enter);
  RunExport(true);
  Press(Enter);
  // Esc at the overwrite question acts as Cancel.
  Press(Escape);
  RunExport(true);
  EXPECT_EQ(AegisTest::ReadFile(path), "keep me");
  // No password prompt was shown, so the overwrite question must come before the password is
  // asked.
  EXPECT_EQ(console_.FindRow(u"EXPORT - AEGIS PASSWORD"), -1);
  EXPECT_GE(console_.FindRow(u"Output file already exists. Overwrite it?"), 0);

  // Overwrite confirmed (plaintext, so the test needs no scrypt run).
  const std::string plain = WriteFile("test-aegis.json", "old");
  Press(Enter);
  // Enter alone at the question picks Overwrite.
  Press(Enter);
  RunExport(false);
  EXPECT_NE(AegisTest::ReadFile(plain).find("\"secret\""), std::string::npos);
  // The replaced file still gets mode 0600.
  EXPECT_EQ(Mode(plain), 0600u);
}

TEST_F(AegisExportTest, PasswordMustBeGivenAndConfirmedOnce) {
  Program::s_entries = {TestEntry(u"a").SecretFromText("secret").Build()};
  const struct {
    std::vector<std::u16string> passwords;  // typed in order; "\x1b" is Esc
    std::u16string message;                 // empty: none shown
  } cases[] = {
      {{u""}, u"Password cannot be empty."},
      {{u"one", u"two"}, u"Passwords do not match."},
      {{u"one", u"one "}, u"Passwords do not match."},
      {{u"\x1b"}, u""},
      {{u"one", u"\x1b"}, u""},
  };
  for (const auto& c : cases) {
    console_.Clear();
    Press(Enter);
    for (const std::u16string& p : c.passwords) {
      if (p == u"\x1b") Press(Escape);
      else Type(p);
    }
    // Only runs that show a message need this extra Enter, or RunExport would find a key left
    // over.
    if (!c.message.empty()) Press(Enter);  // closes the message popup
    RunExport(true);
    if (!c.message.empty()) {
      const int row = console_.FindRow(c.message);
      ASSERT_GE(row, 0) << Vorlane::Utf16ToUtf8(Screen());
      EXPECT_EQ(console_.TextColor(row, c.message), ConsoleColor::Red);
    }
    // No case writes a file.
    EXPECT_TRUE(Vorlane::ListFiles(dir_.Path()).empty());
  }
  // A password of white space is a password: the confirmation is asked.
  Press(Enter);
  // Two spaces pass the empty check; Esc at the confirmation then ends the run.
  Type(u"  ");
  Press(Escape);
  RunExport(true);
  EXPECT_GE(console_.FindRow(u"Re-enter the export password to confirm it."), 0);
}

// A folder at the target gets no overwrite question; the rename fails, and
// the ".tmp" holding every secret does not stay behind.
TEST_F(AegisExportTest, FolderAtTheTargetFailsWithoutLeavingTheTempFile) {
  Program::s_entries = {TestEntry(u"a").SecretFromText("secret").Build()};
  ASSERT_EQ(::mkdir(Native("taken").c_str(), 0700), 0);
  Type(u"taken");
  // Enter closes the error message.
  Press(Enter);
  RunExport(false);
  const int row = console_.FindRow(u"Could not export Aegis vault: ");
  ASSERT_GE(row, 0) << Vorlane::Utf16ToUtf8(Screen());
  EXPECT_EQ(console_.TextColor(row, u"Could not export Aegis vault: "), ConsoleColor::Red);
  // No overwrite question appears: a folder at the target is not treated as a file to replace.
  EXPECT_EQ(console_.FindRow(u"OVERWRITE FILE"), -1);
  EXPECT_FALSE(Vorlane::FileExists(Full("taken.tmp")));
}

// What another member of a shared folder plants beside the target (a link
// to a file of the user's, a hard link to one, at the old fixed ".tmp" name
// or at the first fresh temporary name) receives nothing, and the export
// is written whole. A hard link of the pattern is a leftover whose name is
// cleared; a symbolic link stays as it was.
TEST_F(AegisExportTest, FilesPlantedAtTemporaryNamesReceiveNothing) {
  Program::s_entries = {TestEntry(u"a").SecretFromText("secret").Build()};
  const std::string victim = WriteFile("victim.txt", "untouched");
  // The two planted names are the fixed .tmp name and the first fresh name the counting source
  // yields.
  for (const char* planted : {"out.json.tmp", "out.json.0000000000000001.tmp"}) {
    for (const bool hard : {false, true}) {
      SCOPED_TRACE(std::string(planted) + (hard ? " hard link" : " symbolic link"));
      console_.Clear();
      std::filesystem::remove(Native("out.json"));
      std::filesystem::remove(Native("out.json.tmp"));
      std::uint64_t next = 0;
      // Save names come from this counter, so the first fresh temporary name can be predicted and
      // planted in advance.
      const Vorlane::ScopedSaveNameSource counting([&] { return ++next; });
      const std::string at = Native(planted);
      // Plants a hard link or a symbolic link to the victim file at that name.
      ASSERT_EQ(hard ? ::link(victim.c_str(), at.c_str()) : ::symlink(victim.c_str(), at.c_str()), 0);
      Type(u"out.json");
      RunExport(false);
      EXPECT_GE(console_.FindRow(u"Aegis JSON exported: "), 0) << Vorlane::Utf16ToUtf8(Screen());
      EXPECT_EQ(AegisTest::ReadFile(victim), "untouched");
      EXPECT_NE(AegisTest::ReadFile(Native("out.json")).find("\"secret\""), std::string::npos);
      EXPECT_EQ(Mode(Native("out.json")), 0600u);
      // Only a symbolic link at the fresh name counts afterwards. A hard link there is cleared as
      // a leftover, and the fixed .tmp name is not counted as a temporary save.
      const bool stays = std::string(planted) != "out.json.tmp" && !hard;
      EXPECT_EQ(TestSupport::TemporarySavesBeside(Native("out.json")), stays ? 1 : 0);
      // Removes the planted name so the next pass starts clean.
      std::filesystem::remove(Native(planted));
    }
  }
}

TEST_F(AegisExportTest, RelativeTargetWithoutAWorkingFolderIsAnInvalidOutputPath) {
  Program::s_entries = {TestEntry(u"a").SecretFromText("secret").Build()};
  const std::string gone = Native("gone");
  ASSERT_EQ(::mkdir(gone.c_str(), 0700), 0);
  ASSERT_EQ(::chdir(gone.c_str()), 0);
  // The process's working folder is removed while the process is still in it, so a relative name
  // has no base to resolve against.
  ASSERT_EQ(::rmdir(gone.c_str()), 0);
  Press(Enter);
  // The second Enter closes the error message.
  Press(Enter);
  RunExport(false);
  EXPECT_GE(console_.FindRow(u"Invalid output path: "), 0) << Vorlane::Utf16ToUtf8(Screen());
}

// Export, then import into an emptied vault: every secret, algorithm, digit
// count, period and note survives; the name travels as the account (or the
// name when the account is blank) and comes back as the issuer, else that.
TEST_F(AegisExportTest, RoundTripKeepsEveryEntry) {
  // 1024 bytes of 0x7f make long Base32 text and a long encrypted payload.
  const std::string longSecret(1024, '\x7f');
  // Solo has no issuer or account, so it comes back with its name as the account. Bank's account
  // of one space counts as blank, so its name travels as the account, and its issuer comes back as
  // the name.
  const struct {
    Program::TotpEntry entry;
    std::u16string name, issuer, account;  // after the round trip
  } cases[] = {
      {TestEntry(u"GitHub").Issuer(u"GitHub Inc").Account(u"octo").SecretFromText("abc").Notes(u"work").Build(),
       u"GitHub Inc", u"GitHub Inc", u"octo"},
      {TestEntry(u"Personal")
           .Account(u"me@x")
           .SecretFromText(longSecret)
           .Digits(10)
           .Period(300)
           .Algorithm(Program::TotpAlgorithm::Sha512)
           .Notes(u"caf\u00e9\n\"q\"\t<&>")
           .Build(),
       u"me@x", u"", u"me@x"},
      {TestEntry(u"Solo")
           .SecretFromText(std::string("\x00", 1))
           .Digits(7)
           .Period(5)
           .Algorithm(Program::TotpAlgorithm::Sha256)
           .Build(),
       u"Solo", u"", u"Solo"},
      {TestEntry(u"Bank")
           .Issuer(u"Bank \U0001F3E6")
           .Account(u" ")
           .SecretFromText("zz")
           .Digits(8)
           .Period(60)
           .Algorithm(Program::TotpAlgorithm::Sha256)
           .Build(),
       u"Bank \U0001F3E6", u"Bank \U0001F3E6", u"Bank"},
  };
  for (bool encrypted : {false, true}) {
    SCOPED_TRACE(encrypted ? "encrypted" : "plaintext");
    Program::s_entries.clear();
    for (const auto& c : cases) Program::s_entries.push_back(c.entry);
    const std::string file = encrypted ? "round-enc.json" : "round.json";
    Type(file);
    if (encrypted) {
      Type(u"pw");
      Type(u"pw");
    }
    RunExport(encrypted);
    // The vault is emptied, so the imported entries are the only ones.
    Program::s_entries.clear();

    Type(file);
    if (encrypted) Type(u"pw");
    // The import takes one more key, y, and every queued key must be used up.
    console_.QueueKeys(u"y");
    Program::ImportAegis();
    EXPECT_EQ(console_.PendingEvents(), 0u);
    ASSERT_EQ(Program::s_entries.size(), std::size(cases)) << Vorlane::Utf16ToUtf8(Screen());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      const Program::TotpEntry& got = Program::s_entries[i];
      const Program::TotpEntry& was = cases[i].entry;
      EXPECT_EQ(got.Name(), cases[i].name) << i;
      EXPECT_EQ(got.Issuer(), cases[i].issuer) << i;
      EXPECT_EQ(got.AccountName(), cases[i].account) << i;
      EXPECT_EQ(AegisTest::AsString(*got.SecretBytes()), AegisTest::AsString(*was.SecretBytes())) << i;
      EXPECT_EQ(got.Algorithm(), was.Algorithm()) << i;
      EXPECT_EQ(got.Digits(), was.Digits()) << i;
      EXPECT_EQ(got.PeriodSeconds(), was.PeriodSeconds()) << i;
      EXPECT_EQ(got.Notes(), was.Notes()) << i;
    }
  }
}

}  // namespace

namespace {

// Returns an empty string when the path is not a symbolic link or cannot be read; the error code
// keeps read_symlink from throwing.
std::string LinkTarget(const std::string& path) {
  std::error_code error;
  return std::filesystem::read_symlink(path, error).string();
}

// A link at the target name, whatever it points to, is something there: the
// overwrite question comes, and after Cancel the link is as it was.
TEST_F(AegisExportTest, LinkAtTheTargetIsAskedAboutAndKeptOnCancel) {
  Program::s_entries = {TestEntry(u"a").SecretFromText("secret").Build()};
  ASSERT_EQ(::mkdir(Native("folder").c_str(), 0700), 0);
  // One link points at a folder and the other at nothing; each must still count as something at
  // the target.
  ASSERT_EQ(::symlink(Native("folder").c_str(), Native("to-folder.json").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere.json", Native("dangling.json").c_str()), 0);
  for (const char* name : {"to-folder.json", "dangling.json"}) {
    SCOPED_TRACE(name);
    console_.Clear();
    const std::string before = LinkTarget(Native(name));
    Type(std::string(name));
    // Picks Cancel at the overwrite question.
    Press(RightArrow);
    Press(Enter);
    RunExport(false);
    EXPECT_GE(console_.FindRow(u"Output file already exists. Overwrite it?"), 0) << Vorlane::Utf16ToUtf8(Screen());
    EXPECT_EQ(LinkTarget(Native(name)), before);
    EXPECT_FALSE(Vorlane::FileExists(Full(std::string(name) + ".tmp")));
  }
  // Nothing went through either link: the folder stays empty and the dangling link's target is
  // never created.
  EXPECT_TRUE(Vorlane::ListFiles(Full("folder")).empty());
  EXPECT_FALSE(Vorlane::FileExists(Full("nowhere.json")));
}

// A file appears at the target while the export password is typed: the
// export replaces nothing unasked. The overwrite question comes then;
// Cancel keeps the file, Overwrite replaces it.
TEST_F(AegisExportTest, FileThatAppearsWhileThePasswordIsTypedIsReplacedOnlyWhenConfirmed) {
  Program::s_entries = {TestEntry(u"a").SecretFromText("secret").Build()};
  for (bool overwrite : {false, true}) {
    SCOPED_TRACE(overwrite ? "overwrite" : "cancel");
    std::filesystem::remove(Native("late.json"));
    // A separate platform whose console runs a callback when a given prompt text is shown.
    TestSupport::PromptHookPlatform hooked(100, 30);
    // The file is written when the password prompt appears, after the name has already been
    // accepted.
    hooked.console.WhenShown(u"Export password:", [&] { WriteFile("late.json", "theirs"); });
    // Each \r ends an answer: the name, the password and the confirmation.
    hooked.console.QueueKeys(u"late.json\rpw\rpw\r");
    if (!overwrite) hooked.console.QueueKey(RightArrow);
    hooked.console.QueueKey(Enter);  // the overwrite question
    Program::ExportAegis(true);

    EXPECT_TRUE(hooked.console.Ran());
    EXPECT_EQ(hooked.console.PendingEvents(), 0u) << "the question took the last key";
    // Neither choice leaves the fixed .tmp name behind.
    EXPECT_FALSE(Vorlane::FileExists(Full("late.json.tmp")));
    if (overwrite) {
      EXPECT_NE(AegisTest::ReadFile(Native("late.json")).find("\"slots\""), std::string::npos);
      EXPECT_GE(hooked.console.FindRow(u"Encrypted Aegis JSON exported: "), 0);
    } else {
      EXPECT_GE(hooked.console.FindRow(u"Output file already exists. Overwrite it?"), 0)
          << Vorlane::Utf16ToUtf8(hooked.console.BufferText());
      EXPECT_EQ(AegisTest::ReadFile(Native("late.json")), "theirs");
      EXPECT_EQ(hooked.console.FindRow(u"Encrypted Aegis JSON exported: "), -1);
    }
  }
}

}  // namespace
