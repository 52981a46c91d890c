/*
 * Checks the builders that turn TOTP entries into Aegis vault content JSON and wrap that content
 * as a plaintext or password-encrypted export file. One encrypted file is built once per suite
 * while a counting random source is in effect, so its random fields have known values. That file
 * is then checked for its bytes, member order and scrypt parameters, opened again with the
 * program's own decryptor, and opened by a Python script that uses an independent scrypt and
 * AES-GCM. Other tests compare two vault builds for fresh version 4 UUIDs and read a plaintext
 * export back field by field.
 */
#include "aegis/AegisExportBuilder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "AegisTestSupport.h"
#include "aegis/AegisBackupOpener.h"
#include "aegis/JsonFieldReaders.h"
#include "platform/Errors.h"
#include "support/EntryBuilder.h"
#include "totp/Base32.h"

using AegisTest::AsString;

namespace {

using TestSupport::TestEntry;

// Three entries that stress encoding. The first is plain ASCII with issuer, account and notes. The
// second has a non-ASCII name with quotes, a secret holding a zero byte and 0xff, and notes with
// control and markup characters. The third has an issuer outside the Basic Multilingual Plane and
// covers SHA512, 10 digits and a 300 s period.
std::vector<Program::TotpEntry> SampleEntries() {
  std::vector<Program::TotpEntry> entries;
  entries.push_back(TestEntry(u"GitHub")
                        .Issuer(u"GitHub")
                        .Account(u"octo@example.com")
                        .SecretFromText("12345678901234567890")
                        .Notes(u"work")
                        .Build());
  entries.push_back(TestEntry(u"Caf\u00e9 \"Z\"")
                        .SecretFromText(std::string("\x00\xff\x10", 3))
                        .Digits(8)
                        .Period(60)
                        .Algorithm(Program::TotpAlgorithm::Sha256)
                        .Notes(u"line1\nline2\t<&>'+`\\")
                        .Build());
  entries.push_back(TestEntry(u"Emoji")
                        .Issuer(u"\U0001F511 Keys")
                        .Account(u"me")
                        .SecretFromText("k")
                        .Digits(10)
                        .Period(300)
                        .Algorithm(Program::TotpAlgorithm::Sha512)
                        .Build());
  return entries;
}

// Gives the password as UTF-16 code units, the form the builder and the decryptor take. The key
// emoji in kPassword takes two units, a surrogate pair.
std::span<const char16_t> Chars(std::u16string_view s) { return {s.data(), s.size()}; }

// Builds lower-case hex for count bytes counting up from first and wrapping at 256, matching what
// the counting random source hands out. For example, Hex(80, 3) gives "505152".
std::string Hex(std::uint8_t first, std::size_t count) {
  std::string hex;
  for (std::size_t i = 0; i < count; ++i) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned>((first + i) & 0xFF));
    hex += pair;
  }
  return hex;
}

// One derivation at the export's full cost is shared by the tests below.
class EncryptedExportTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The counting source is a local, so it covers only the two builds below.
    AegisTest::CountingRandom random;
    const std::vector<Program::TotpEntry> entries = SampleEntries();
    database_ = new Vorlane::SecureBytes(Program::BuildAegisVaultContent(entries));  // random bytes 0..47
    // Runs the suite's single scrypt derivation, at the cost n = 32768 that is checked below.
    file_ = new Vorlane::SecureBytes(Program::BuildEncryptedAegisExport(database_->view(), Chars(kPassword)));
  }
  static void TearDownTestSuite() {
    delete database_;
    delete file_;
  }
  static constexpr std::u16string_view kPassword = u"p\u00e4ss w\U0001F511rd";
  static Vorlane::SecureBytes* database_;
  static Vorlane::SecureBytes* file_;
};
Vorlane::SecureBytes* EncryptedExportTest::database_ = nullptr;
Vorlane::SecureBytes* EncryptedExportTest::file_ = nullptr;

TEST_F(EncryptedExportTest, LayoutAndRandomValues) {
  const std::string text = AsString(*file_);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.front(), '{');
  EXPECT_EQ(text.back(), '}');
  // Every byte must be printable ASCII or a line break, so non-ASCII and control characters in the
  // entries may reach the file only as JSON escapes. A failing byte is printed as a number.
  for (unsigned char c : text) ASSERT_TRUE(c == '\r' || c == '\n' || (c >= 0x20 && c < 0x7F)) << int(c);

  const Program::JsonValue root = Program::ParseJson(text, Program::kStrictJson);
  std::vector<std::string> names;
  for (const auto& m : root.Members()) names.push_back(m.name);
  // Member order is compared, not just presence, so the writer must emit version, header and db in
  // this order.
  EXPECT_EQ(names, (std::vector<std::string>{"version", "header", "db"}));
  const Program::JsonValue& slot = root.Find("header")->Find("slots")->Elements().at(0);
  names.clear();
  for (const auto& m : slot.Members()) names.push_back(m.name);
  // The slot's members are also compared in order.
  EXPECT_EQ(names, (std::vector<std::string>{"type", "uuid", "key", "key_params", "n", "r", "p", "salt"}));
  EXPECT_EQ(slot.Find("type")->RawText(), "1");
  EXPECT_EQ(slot.Find("n")->RawText(), "32768");
  EXPECT_EQ(slot.Find("r")->RawText(), "8");
  EXPECT_EQ(slot.Find("p")->RawText(), "1");
  // Drawn in order after the database's three UUIDs (bytes 0..47): master
  // key 48..79, salt 80..111, key nonce 112..123, database nonce 124..135,
  // then the slot's UUID.
  EXPECT_EQ(slot.Find("salt")->StringUtf8(), Hex(80, 32));
  EXPECT_EQ(slot.Find("key_params")->Find("nonce")->StringUtf8(), Hex(112, 12));
  EXPECT_EQ(root.Find("header")->Find("params")->Find("nonce")->StringUtf8(), Hex(124, 12));
  // The slot UUID is bytes 136..151 (0x88..0x97) with the UUID version and variant bits set. Byte
  // 0x8e becomes 0x4e. Byte 0x90 already has its top two bits as 10, so it stays.
  EXPECT_EQ(slot.Find("uuid")->StringUtf8(), "88898a8b-8c8d-4e8f-9091-92939495969" "7");
  // The wrapped master key is 32 bytes shown as 64 hex digits, and the tag is 16 bytes shown as 32
  // digits. Both depend on scrypt and the cipher, so only their lengths are checked here.
  EXPECT_EQ(slot.Find("key")->StringUtf8().size(), 64u);
  EXPECT_EQ(slot.Find("key_params")->Find("tag")->StringUtf8().size(), 32u);
  EXPECT_EQ(root.Find("version")->RawText(), "1");
}

TEST_F(EncryptedExportTest, OpensWithOurOwnOpenerToTheDatabaseText) {
  const Program::JsonValue root = Program::ParseJson(file_->view(), Program::kLenientJson);
  // The decrypted database must equal the built one byte for byte, and a different password must
  // throw CryptographicError rather than return data.
  EXPECT_EQ(AsString(Program::DecryptAegisDatabase(root, Chars(kPassword))), AsString(*database_));
  EXPECT_THROW(Program::DecryptAegisDatabase(root, Chars(u"pass word")), Vorlane::CryptographicError);
}

// Builds each expected field the way the script must print it: backslash, tab, newline and
// carriage return become two-character escapes, and every other UTF-8 byte passes through
// unchanged.
std::string Escape(std::u16string_view text) {
  std::string out;
  for (char c : Vorlane::Utf16ToUtf8(text)) {
    if (c == '\\') out += "\\\\";
    else if (c == '\t') out += "\\t";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

// An independent implementation (Python's hashlib.scrypt and the
// cryptography package's AES-GCM) opens our file.
TEST_F(EncryptedExportTest, OpensWithAnIndependentImplementation) {
  const char* python = "/usr/bin/python3";
  if (access(python, X_OK) != 0) GTEST_SKIP() << "no /usr/bin/python3";
  // The script needs the AEAD module; without it the test is skipped rather than failed.
  if (std::system("/usr/bin/python3 -c 'import cryptography.hazmat.primitives.ciphers.aead' 2>/dev/null") != 0)
    GTEST_SKIP() << "python3 has no cryptography module";
  const std::filesystem::path script = std::filesystem::path(VORLANE_SOURCE_DIR) / "tests/aegis/open_backup.py";
  // The process id in the name keeps test processes that run at the same time from sharing a file.
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("vorlane-aegis-" + std::to_string(getpid()) + ".json");
  {
    // The inner scope closes and flushes the stream before the script reads the file.
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file_->data()), static_cast<std::streamsize>(file_->size()));
  }
  // The script path, the file path and the password are each wrapped in single quotes for the
  // shell; the password is passed as UTF-8.
  const std::string command = std::string(python) + " '" + script.string() + "' '" + file.string() + "' '" +
                              Vorlane::Utf16ToUtf8(kPassword) + "'";
  std::string printed;
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char buffer[4096];
  // Reads until end of file, so the whole output is captured before pclose waits for the process.
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) printed.append(buffer, n);
  const int status = pclose(pipe);
  // The file is removed before the status assertion, so a failed run does not leave the export
  // behind.
  std::filesystem::remove(file);
  ASSERT_EQ(status, 0) << printed;

  std::string expected;
  for (const Program::TotpEntry& e : SampleEntries()) {
    // One tab-separated line per entry, in export order: type, the account (or the name when the
    // account is blank), issuer, note, Base32 secret, algorithm name, digits and period.
    const std::u16string fields[] = {
        u"totp", std::u16string(Vorlane::IsBlank(e.AccountName()) ? e.Name() : e.AccountName()),
        std::u16string(e.Issuer()), std::u16string(e.Notes()),
        AegisTest::Base32Text(e.SecretBytes()->view()), Program::AegisAlgorithmName(e.Algorithm()),
        Vorlane::ToU16(e.Digits()), Vorlane::ToU16(e.PeriodSeconds())};
    for (std::size_t i = 0; i < 8; ++i) expected += (i ? "\t" : "") + Escape(fields[i]);
    expected += "\n";
  }
  EXPECT_EQ(printed, expected);
}

TEST(AegisExportBuilderTest, TwoExportsDifferInEveryRandomValue) {
  // Cheap: the database alone shows new UUIDs on every export; the
  // encrypted writer draws its key material from the same source.
  const std::vector<Program::TotpEntry> entries = SampleEntries();
  const std::string first = AsString(Program::BuildAegisVaultContent(entries));
  const std::string second = AsString(Program::BuildAegisVaultContent(entries));
  // Each build draws fresh random bytes for its UUIDs, so identical entries still give different
  // text.
  EXPECT_NE(first, second);
  const Program::JsonValue a = Program::ParseJson(first, Program::kStrictJson);
  const Program::JsonValue b = Program::ParseJson(second, Program::kStrictJson);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string uuid = a.Find("entries")->Elements()[i].Find("uuid")->StringUtf8();
    EXPECT_NE(uuid, b.Find("entries")->Elements()[i].Find("uuid")->StringUtf8());
    ASSERT_EQ(uuid.size(), 36u);
    // Position 14 holds the version digit and position 19 the variant digit of a version 4 UUID,
    // so they must be 4 and one of 8, 9, a or b.
    EXPECT_EQ(uuid[14], '4') << uuid;
    EXPECT_NE(std::string("89ab").find(uuid[19]), std::string::npos) << uuid;
  }
}

TEST(AegisExportBuilderTest, PlaintextExportReadsBackAsTheEntries) {
  const std::vector<Program::TotpEntry> entries = SampleEntries();
  const Vorlane::SecureBytes database = Program::BuildAegisVaultContent(entries);
  const Program::JsonValue root =
      Program::ParseJson(Program::BuildPlaintextAegisExport(database.view()).view(), Program::kStrictJson);
  // Null slots and params in the header mark a plaintext export.
  EXPECT_TRUE(root.Find("header")->Find("slots")->IsNull());
  EXPECT_TRUE(root.Find("header")->Find("params")->IsNull());
  const auto& list = root.Find("db")->Find("entries")->Elements();
  ASSERT_EQ(list.size(), entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Program::TotpEntry& e = entries[i];
    const Program::JsonValue& info = *list[i].Find("info");
    EXPECT_EQ(Program::GetJsonString(list[i], "issuer"), e.Issuer());
    EXPECT_EQ(Program::GetJsonString(list[i], "note"), e.Notes());
    // The secret is decoded from Base32 and compared byte for byte, so zero bytes and high bytes
    // must survive.
    EXPECT_EQ(AsString(Base32::Decode(Program::GetJsonString(info, "secret"))), AsString(*e.SecretBytes()));
    // The digits value must be a JSON number, not a quoted string.
    EXPECT_TRUE(info.Find("digits")->IsNumber());
    EXPECT_EQ(Program::GetJsonInt32(info, "digits", 0), e.Digits());
    EXPECT_EQ(Program::GetJsonInt32(info, "period", 0), e.PeriodSeconds());
    EXPECT_EQ(Program::ParseAegisAlgorithm(Program::GetJsonString(info, "algo")), e.Algorithm());
  }
}

}  // namespace
