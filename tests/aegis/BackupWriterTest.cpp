/*
 * Pins the Aegis writer's output: exact database bytes, the plaintext wrapper, surrogate repair,
 * and a strict-parser round trip. CountingRandom makes generated UUIDs repeatable, so whole
 * outputs can be compared byte for byte.
 */
#include "aegis/BackupWriter.h"

#include <gtest/gtest.h>

#include "AegisTestSupport.h"
#include "aegis/AegisExportBuilder.h"
#include "support/EntryBuilder.h"

using AegisTest::AsString;

namespace {

using TestSupport::TestEntry;

// The database text of one entry that needs every kind of escape.
const char kGoldenDatabase[] =
    "{\r\n"
    "  \"version\": 3,\r\n"
    "  \"entries\": [\r\n"
    "    {\r\n"
    "      \"type\": \"totp\",\r\n"
    "      \"uuid\": \"00010203-0405-4607-8809-0a0b0c0d0e0f\",\r\n"
    "      \"name\": \"acc\\u00E9\\uD83D\\uDE00\\b\\t\\n\\f\\r\\u0001\\u001F\\u007F\\u0080\\uFFFF\",\r\n"
    "      \"issuer\": \"Q\\u0022B\\\\S\\u0026\\u0027\\u002B\\u003C\\u003E\\u0060/~\",\r\n"
    "      \"note\": \"plain text\",\r\n"
    "      \"favorite\": false,\r\n"
    "      \"icon\": null,\r\n"
    "      \"icon_mime\": null,\r\n"
    "      \"icon_hash\": null,\r\n"
    "      \"info\": {\r\n"
    "        \"secret\": \"JBSWY3DP\",\r\n"
    "        \"algo\": \"SHA256\",\r\n"
    "        \"digits\": 8,\r\n"
    "        \"period\": 45\r\n"
    "      },\r\n"
    "      \"groups\": []\r\n"
    "    }\r\n"
    "  ],\r\n"
    "  \"groups\": []\r\n"
    "}";

TEST(BackupWriterTest, DatabaseTextGoldenBytes) {
  AegisTest::CountingRandom random;
  // The display name "Display" does not appear in the output; the name field takes the account, as
  // the golden text shows.
  const Program::TotpEntry entries[] = {TestEntry(u"Display")
                                   .Issuer(u"Q\"B\\S&'+<>`/~")
                                   .Account(u"acc\u00e9\U0001F600\b\t\n\f\r\x01\x1f\x7f\u0080\uffff")
                                   .SecretFromText("Hello")
                                   .Digits(8)
                                   .Period(45)
                                   .Algorithm(Program::TotpAlgorithm::Sha256)
                                   .Notes(u"plain text")
                                   .Build()};
  EXPECT_EQ(AsString(Program::BuildAegisVaultContent(entries)), kGoldenDatabase);
}

TEST(BackupWriterTest, PlaintextFileIndentsTheDatabaseOneLevelDeeper) {
  // Builds the expected plaintext file by adding two spaces after every newline, which nests the
  // database one level inside the wrapper.
  std::string db = kGoldenDatabase;
  std::string indented;
  for (char c : db) {
    indented += c;
    if (c == '\n') indented += "  ";
  }
  const std::string expected =
      "{\r\n  \"version\": 1,\r\n  \"header\": {\r\n    \"slots\": null,\r\n    \"params\": null\r\n  },\r\n"
      "  \"db\": " + indented + "\r\n}";
  EXPECT_EQ(AsString(Program::BuildPlaintextAegisExport(AegisTest::Bytes(db))), expected);
  // A trailing comma must raise JsonError, because the database text is parsed again strictly
  // rather than pasted in.
  EXPECT_THROW(Program::BuildPlaintextAegisExport(AegisTest::Bytes("{\"a\": 1,}")), Program::JsonError)
      << "the re-parse is strict";
}

TEST(BackupWriterTest, EmptyVaultAndNameFallback) {
  AegisTest::CountingRandom random;
  EXPECT_EQ(AsString(Program::BuildAegisVaultContent({})),
            "{\r\n  \"version\": 3,\r\n  \"entries\": [],\r\n  \"groups\": []\r\n}");

  // The name falls back to the display name when the account is empty or whitespace only, as with
  // " \t". A real account such as "account" replaces it.
  const Program::TotpEntry entries[] = {
      TestEntry(u"Shown").SecretFromText("a").Build(),
      TestEntry(u"Shown").Account(u" \t").SecretFromText("b").Build(),
      TestEntry(u"Hidden").Account(u"account").SecretFromText("c").Build(),
  };
  const Program::JsonValue db =
      Program::ParseJson(AsString(Program::BuildAegisVaultContent(entries)), Program::kStrictJson);
  const auto& list = db.Find("entries")->Elements();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].Find("name")->StringUtf8(), "Shown");
  EXPECT_EQ(list[1].Find("name")->StringUtf8(), "Shown");
  EXPECT_EQ(list[2].Find("name")->StringUtf8(), "account");
  EXPECT_TRUE(list[0].Find("issuer")->IsString()) << "empty texts are strings, never null";
  EXPECT_TRUE(list[0].Find("note")->IsString());
  // The two UUIDs differ because the counting source keeps advancing between entries.
  EXPECT_NE(list[0].Find("uuid")->StringUtf8(), list[1].Find("uuid")->StringUtf8());
}

TEST(BackupWriterTest, UnpairedSurrogatesBecomeReplacementCharacters) {
  Program::BackupWriter writer;
  writer.StartArray();
  // A lone high surrogate before 'b', a lone low surrogate, and a high surrogate at the end each
  // become U+FFFD.
  writer.String(std::u16string(u"a") + char16_t(0xD800) + u"b" + char16_t(0xDC00) + char16_t(0xDBFF));
  writer.EndArray();
  const std::string text = AsString(writer.TakeBytes());
  EXPECT_EQ(text, "[\r\n  \"a\\uFFFDb\\uFFFD\\uFFFD\"\r\n]");
  EXPECT_NO_THROW(Program::ParseJson(text, Program::kStrictJson));
}

TEST(BackupWriterTest, ReaderReadsBackExactlyWhatWasWritten) {
  std::u16string everything;
  // Covers every code unit from 1 to 0x24F plus astral and edge characters, so every escape branch
  // runs in one entry.
  for (char32_t c = 1; c < 0x250; ++c) everything += static_cast<char16_t>(c);
  everything += u"\U0001F600\U00010000\U0010FFFF\uFFFD\uFEFF";
  AegisTest::CountingRandom random;
  const Program::TotpEntry entries[] = {TestEntry(u"n")
                                   .Issuer(everything)
                                   .Account(u"acc")
                                   .SecretFromText("secret")
                                   .Algorithm(Program::TotpAlgorithm::Sha512)
                                   .Notes(everything + u"!")
                                   .Build()};
  const Vorlane::SecureBytes bytes = Program::BuildAegisVaultContent(entries);
  // Every output byte must be CR, LF, or printable ASCII, so all other text reaches the file only
  // as escapes.
  for (std::uint8_t b : bytes) ASSERT_TRUE(b == '\r' || b == '\n' || (b >= 0x20 && b < 0x7F)) << int(b);
  const Program::JsonValue db = Program::ParseJson(bytes.view(), Program::kStrictJson);
  const Program::JsonValue& entry = db.Find("entries")->Elements().at(0);
  EXPECT_EQ(Vorlane::Utf8ToUtf16(entry.Find("issuer")->StringUtf8()), everything);
  EXPECT_EQ(Vorlane::Utf8ToUtf16(entry.Find("note")->StringUtf8()), everything + u"!");
  EXPECT_EQ(entry.Find("info")->Find("algo")->StringUtf8(), "SHA512");
}

}  // namespace
