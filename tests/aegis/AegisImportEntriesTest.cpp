/*
 * Tests the readers behind the Aegis import: TellAegisBackupForm, which sorts a parsed root into
 * encrypted, plaintext or bare database by its "db" and "entries" members, and ReadAegisEntries,
 * which sorts each element of a database's entries array into ready entries or the unsupported and
 * invalid counts. Every input goes through the lenient JSON parser first, as an imported file
 * does. The form tests compare refusal messages as strings. The element tests wrap one element in
 * an entries array and derive a single verdict from the returned batch. A last test checks that
 * ZeroSecrets overwrites secret bytes where they lie.
 */
#include "aegis/AegisImportEntries.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "AegisTestSupport.h"
#include "platform/Errors.h"
#include "platform/Utf16.h"
#include "support/EntryBuilder.h"
#include "totp/Base32.h"

namespace {

using TestSupport::TestEntry;

using Program::AegisBackupForm;
using Program::JsonValue;

// Lenient mode is what lets the test inputs carry comments and trailing commas, as in
// CountsMixedElementsInOrder.
JsonValue Parse(const std::string& json) { return Program::ParseJson(json, Program::kLenientJson); }

// Turns the InvalidDataError thrown by TellAegisBackupForm into its message; a form told without
// throwing yields the marker text, so an unexpected success fails the comparison with a readable
// value instead of an exception.
std::u16string FormError(const std::string& json) {
  try {
    (void)Program::TellAegisBackupForm(Parse(json));
  } catch (const Vorlane::InvalidDataError& error) {
    return error.Message();
  }
  return u"(no error)";
}

// Only the kind of "db" is looked at: a string means encrypted, an object means plaintext. Without
// "db", the mere presence of "entries" makes a bare database, even when it holds the number 5; its
// kind is checked later by ReadAegisEntries.
TEST(AegisBackupFormTest, FormsAreToldByTheDbMember) {
  EXPECT_EQ(Program::TellAegisBackupForm(Parse(R"({"db": "AAAA"})")), AegisBackupForm::Encrypted);
  EXPECT_EQ(Program::TellAegisBackupForm(Parse(R"({"db": {}})")), AegisBackupForm::Plaintext);
  // "db" wins over the root's own "entries".
  EXPECT_EQ(Program::TellAegisBackupForm(Parse(R"({"db": {"entries": []}, "entries": []})")),
            AegisBackupForm::Plaintext);
  EXPECT_EQ(Program::TellAegisBackupForm(Parse(R"({"entries": 5})")), AegisBackupForm::BareDatabase);
  // The last of two "db" members counts; names match case-sensitively.
  EXPECT_EQ(Program::TellAegisBackupForm(Parse(R"({"db": 1, "db": "x"})")), AegisBackupForm::Encrypted);
}

// Anything other than a string or object under "db" is refused, even beside a valid entries array.
// A root that is not an object fails before any member is read. Roots with neither lowercase "db"
// nor "entries", such as "DB" and "Entries", are not taken for an Aegis export.
TEST(AegisBackupFormTest, EveryWrongKindOfDbIsRefused) {
  for (const char* db : {"null", "true", "false", "12", "1.5", "[]", "[{}]"})
    EXPECT_EQ(FormError(std::string(R"({"entries": [], "db": )") + db + "}"),
              u"Aegis export contains an invalid db field.")
        << db;
  for (const char* root : {"[]", "\"text\"", "3", "null"})
    EXPECT_EQ(FormError(root), u"Aegis export root must be a JSON object.") << root;
  for (const char* root : {"{}", R"({"DB": {}, "Entries": []})", R"({"version": 1, "header": {}})"})
    EXPECT_EQ(FormError(root), u"File does not look like an Aegis vault export.") << root;
}

// A missing, object, null or string "entries" all give the same message; a string holding "[]" is
// not parsed as an array. ADD_FAILURE marks a case that returned instead of throwing.
TEST(AegisImportEntriesTest, DatabaseWithoutEntriesArrayIsRefused) {
  for (const char* database : {"{}", R"({"entries": {}})", R"({"entries": null})", R"({"entries": "[]"})"}) {
    try {
      (void)Program::ReadAegisEntries(Parse(database));
      ADD_FAILURE() << database;
    } catch (const Vorlane::InvalidDataError& error) {
      EXPECT_EQ(error.Message(), u"Aegis export does not contain an entries array.");
    }
  }
}

// The plain backup keeps its database under "db"; the decrypted-database file is itself the
// database, so the lookup falls back to the root. Both files hold the same elements and must give
// the same counts.
TEST(AegisImportEntriesTest, RealBackupsGiveThreeReadyEntries) {
  for (const char* file : {"aegis_plain.json", "aegis_encrypted.decrypted-db.json"}) {
    const JsonValue root = Parse(AegisTest::ReadFile(AegisTest::FixturePath(file)));
    const JsonValue* database = root.Find("db") ? root.Find("db") : &root;
    const Program::AegisImportBatch batch = Program::ReadAegisEntries(*database);
    EXPECT_EQ(batch.unsupported, 4) << file;
    EXPECT_EQ(batch.invalid, 0) << file;
    ASSERT_EQ(batch.ready.size(), 3u) << file;
    EXPECT_EQ(batch.ready[0].Name(), u"Deno");
    EXPECT_EQ(batch.ready[1].Issuer(), u"SPDX");
    EXPECT_EQ(batch.ready[2].AccountName(), u"Elijah");
    // Base32Text re-encodes the decoded bytes, so the comparison checks that the secret text
    // became exactly these bytes.
    EXPECT_EQ(AegisTest::Base32Text(batch.ready[2].SecretBytes()->view()), u"7EEZJWCMOISRK9X1PDKZBSN1XL");
  }
}

// One element and what it becomes.
struct ElementCase {
  const char* element;
  const char* verdict;  // "ready", "unsupported" or "invalid"
  // Expected fields of the single ready entry; for unsupported or invalid verdicts they are never
  // read.
  std::u16string name = u"", issuer = u"", account = u"", note = u"";
  std::string secretBase32 = "";
  // The defaults here are the values a ready entry must carry when its element leaves digits,
  // period or algo out.
  std::int32_t digits = 6, period = 30;
  Program::TotpAlgorithm algorithm = Program::TotpAlgorithm::Sha1;
};

TEST(AegisImportEntriesTest, ElementsAreCheckedFieldByField) {
  // Rules the table pins down: the entry name is the trimmed issuer, or the account when the
  // issuer is blank; a name and issuer both blank is invalid. Non-string values are taken as their
  // text (false gives "False", [1, 2] stays "[1, 2]", a numeric secret 23456723 stays "23456723").
  // Digits and period may be strings with spaces or a plus sign, while 8.0 and true fall back to
  // the defaults. Digits 10 passes, 11 and "5" fail; period 5 and 300 pass, 4 and 301 fail.
  const ElementCase cases[] = {
      {R"({"type": "totp", "issuer": " Example ", "name": " alice ", "note": " n ", "info": {"secret": "JBSWY3DPEHPK3PXP", "algo": "SHA256", "digits": 8, "period": 60}})",
       "ready", u"Example", u"Example", u"alice", u"n", "JBSWY3DPEHPK3PXP", 8, 60, Program::TotpAlgorithm::Sha256},
      // Missing fields take their defaults; a blank issuer leaves the name.
      {R"({"type": "TOTP", "issuer": "  ", "name": "alice", "info": {"secret": "JBSWY3DPEHPK3PXP"}})", "ready",
       u"alice", u"", u"alice", u"", "JBSWY3DPEHPK3PXP"},
      {R"({"type": "totp", "issuer": "Only", "info": {"secret": "JBSWY3DPEHPK3PXP", "algo": null}})", "ready",
       u"Only", u"Only", u"", u"", "JBSWY3DPEHPK3PXP"},
      // Lenient numbers and strings.
      {R"({"type": "totp", "name": "a", "info": {"secret": "jbsw y3dp-ehpk3pxp", "digits": " 8 ", "period": "+45", "algo": "sha-512"}})",
       "ready", u"a", u"", u"a", u"", "JBSWY3DPEHPK3PXP", 8, 45, Program::TotpAlgorithm::Sha512},
      {R"({"type": "totp", "name": "a", "info": {"secret": "JBSWY3DPEHPK3PXP", "digits": 8.0, "period": true}})",
       "ready", u"a", u"", u"a", u"", "JBSWY3DPEHPK3PXP", 6, 30},
      {R"({"type": "totp", "name": "a", "info": {"secret": 23456723}})", "ready", u"a", u"", u"a", u"", "23456723"},
      {R"({"type": "totp", "name": 42, "issuer": false, "note": [1, 2], "info": {"secret": "JBSWY3DPEHPK3PXP", "algo": " Sha-1 "}})",
       "ready", u"False", u"False", u"42", u"[1, 2]", "JBSWY3DPEHPK3PXP"},
      {R"({"type": "totp", "name": "a", "info": {"secret": "JBSWY3DPEHPK3PXP", "digits": 10, "period": 5}})",
       "ready", u"a", u"", u"a", u"", "JBSWY3DPEHPK3PXP", 10, 5},
      {R"({"type": "totp", "name": "a", "info": {"secret": "JBSWY3DPEHPK3PXP", "digits": 6, "period": 300}})",
       "ready", u"a", u"", u"a", u"", "JBSWY3DPEHPK3PXP", 6, 300},
      // Unsupported: type compared untrimmed, missing, null or of another kind.
      {R"({"type": "hotp", "name": "a", "info": {"secret": "JBSWY3DPEHPK3PXP"}})", "unsupported"},
      {R"({"type": " totp", "name": "a", "info": {"secret": "JBSWY3DPEHPK3PXP"}})", "unsupported"},
      {R"({"name": "a", "info": {"secret": "JBSWY3DPEHPK3PXP"}})", "unsupported"},
      {R"({"type": null, "name": "a"})", "unsupported"},
      {R"({"type": 1, "name": "a"})", "unsupported"},
      // Invalid.
      {R"("totp")", "invalid"},
      {R"(null)", "invalid"},
      {R"({"type": "totp", "name": "a"})", "invalid"},
      {R"({"type": "totp", "name": "a", "info": "JBSWY3DPEHPK3PXP"})", "invalid"},
      {R"({"type": "totp", "name": " ", "issuer": "", "info": {"secret": "JBSWY3DPEHPK3PXP"}})", "invalid"},
      {R"({"type": "totp", "name": "a", "info": {"secret": "A"}})", "invalid"},
      {R"({"type": "totp", "name": "a", "info": {"secret": "JBSW1"}})", "invalid"},
      {R"({"type": "totp", "name": "a", "info": {}})", "invalid"},
      {R"({"type": "totp", "name": "a", "info": {"secret": "JBSWY3DPEHPK3PXP", "digits": 11}})", "invalid"},
      {R"({"type": "totp", "name": "a", "info": {"secret": "JBSWY3DPEHPK3PXP", "digits": "5"}})", "invalid"},
      {R"({"type": "totp", "name": "a", "info": {"secret": "JBSWY3DPEHPK3PXP", "period": 4}})", "invalid"},
      {R"({"type": "totp", "name": "a", "info": {"secret": "JBSWY3DPEHPK3PXP", "period": 301}})", "invalid"},
      {R"({"type": "totp", "name": "a", "info": {"secret": "JBSWY3DPEHPK3PXP", "algo": "MD5"}})", "invalid"},
  };
  for (const ElementCase& c : cases) {
    SCOPED_TRACE(c.element);
    const Program::AegisImportBatch batch =
        Program::ReadAegisEntries(Parse(std::string(R"({"entries": [)") + c.element + "]}"));
    // The verdict follows the first non-empty outcome: any ready entry gives "ready", otherwise a
    // non-zero unsupported count gives "unsupported", otherwise "invalid". For the "hotp" case the
    // batch is 0 ready, 1 unsupported, 0 invalid, so "unsupported".
    const std::string verdict = !batch.ready.empty() ? "ready" : batch.unsupported ? "unsupported" : "invalid";
    ASSERT_EQ(verdict, c.verdict);
    // Exactly one outcome per element: the single element is neither dropped nor counted twice.
    EXPECT_EQ(batch.ready.size() + static_cast<std::size_t>(batch.unsupported + batch.invalid), 1u);
    if (batch.ready.empty()) continue;
    const Program::TotpEntry& e = batch.ready[0];
    EXPECT_EQ(e.Name(), c.name);
    EXPECT_EQ(e.Issuer(), c.issuer);
    EXPECT_EQ(e.AccountName(), c.account);
    EXPECT_EQ(e.Notes(), c.note);
    EXPECT_EQ(AegisTest::Base32Text(e.SecretBytes()->view()), Vorlane::Utf8ToUtf16(c.secretBase32));
    EXPECT_EQ(e.Digits(), c.digits);
    EXPECT_EQ(e.PeriodSeconds(), c.period);
    EXPECT_EQ(e.Algorithm(), c.algorithm);
  }
}

// An import cleans and decodes a secret with the functions a typed secret
// goes through; plain ASCII secrets take a shorter road to the same bytes.
TEST(AegisImportEntriesTest, SecretTextsDecodeAsTheEditorDecodesThem) {
  // The double backslashes leave JSON escapes in the text, so the parser turns them into tabs,
  // newlines, no-break and em spaces and letters beyond ASCII before the import sees them.
  const char* secrets[] = {
      "JBSWY3DPEHPK3PXP", "jbswy3dpehpk3pxp", " JBSW Y3DP-EHPK 3PXP ", "\\tJBSWY3DP\\n", "-\\tJBSWY3DP",
      "JBSWY3DP\\t-", "JBSWY3DP\\t-=", "GEZDGNBV==", "GEZDGNBV= =\\t", "GEZDGNBV=\\t=", "GEZD=GNBV",
      "GEZD\\tGNBV", "GEZD1GNBV", "====", "  - ", "", "MZXW6===", "MZXW6YQ=", "\\u004aBSWY3DP",
      "JBSW\\u00a0Y3DP", "\\u00a0JBSWY3DP\\u2003", "JBSW\\u00e9Y3DP", "\\u017fJBSWY3DP",
  };
  for (const char* secret : secrets) {
    SCOPED_TRACE(secret);
    // The expected bytes are computed from the parsed string, the same text the import reads from
    // the element.
    const JsonValue text = Parse(std::string("\"") + secret + "\"");
    Vorlane::SecureBytes expected;
    // This is the editor's path for a typed secret: NormalizedSecret, then Base32::Decode. Any
    // Vorlane::Error leaves expected empty.
    try {
      const Vorlane::SecureChars normalized = Program::NormalizedSecret(Vorlane::Utf8ToUtf16(text.StringUtf8()));
      expected = Base32::Decode(std::u16string_view(normalized.data(), normalized.size()));
    } catch (const Vorlane::Error&) {
    }
    const Program::AegisImportBatch batch = Program::ReadAegisEntries(
        Parse(std::string(R"({"entries": [{"type": "totp", "name": "a", "info": {"secret": ")") + secret + "\"}}]}"));
    // When the editor's path refuses the text or decodes it to nothing, as for "" or "====", the
    // import must count the element invalid instead of adding it.
    if (expected.empty()) {
      EXPECT_EQ(batch.invalid, 1);
      continue;
    }
    ASSERT_EQ(batch.ready.size(), 1u);
    EXPECT_EQ(AegisTest::Base32Text(batch.ready[0].SecretBytes()->view()), AegisTest::Base32Text(expected.view()));
  }
}

TEST(AegisImportEntriesTest, SecretsBeyondTheVaultLimitAreInvalid) {
  // 1024 bytes is 8192 bits, exactly 1639 Base32 characters rounded up.
  auto element = [](std::size_t bytes) {
    // Every byte is 0x5A, so only the length decides the outcome.
    const std::u16string secret = AegisTest::Base32Text(std::vector<std::uint8_t>(bytes, 0x5A));
    return R"({"type": "totp", "name": "a", "info": {"secret": ")" + Vorlane::Utf16ToUtf8(secret) + "\"}}";
  };
  // 1024 bytes is accepted and 1025 refused, so the limit is inclusive at 1024; the larger element
  // is counted invalid, not unsupported.
  const Program::AegisImportBatch batch =
      Program::ReadAegisEntries(Parse("{\"entries\": [" + element(1024) + ", " + element(1025) + "]}"));
  ASSERT_EQ(batch.ready.size(), 1u);
  EXPECT_EQ(batch.ready[0].SecretBytes()->size(), 1024u);
  EXPECT_EQ(batch.invalid, 1);
}

// The ready entries keep the array order; "steam" is unsupported, the number 7 and the entry with
// an empty name are invalid, and the comment line inside the array is skipped by the lenient
// parser.
TEST(AegisImportEntriesTest, CountsMixedElementsInOrder) {
  const Program::AegisImportBatch batch = Program::ReadAegisEntries(Parse(R"({"entries": [
      {"type": "totp", "name": "one", "info": {"secret": "GEZDGNBV"}},
      {"type": "steam", "name": "x", "info": {"secret": "GEZDGNBV"}},
      7,
      {"type": "totp", "name": "two", "info": {"secret": "GEZDGNBW"}},
      // comments and trailing commas are fine
      {"type": "totp", "name": "", "info": {"secret": "GEZDGNBW"}},
  ]})"));
  ASSERT_EQ(batch.ready.size(), 2u);
  EXPECT_EQ(batch.ready[0].Name(), u"one");
  EXPECT_EQ(batch.ready[1].Name(), u"two");
  EXPECT_EQ(batch.unsupported, 1);
  EXPECT_EQ(batch.invalid, 2);
}

// The secret buffer handle copied before the call sees zeros of unchanged size 3, so ZeroSecrets
// overwrites the bytes in place rather than swapping in new buffers; it works even though the
// vector itself is const.
TEST(AegisImportEntriesTest, ZeroSecretsZeroesInPlace) {
  const std::vector<Program::TotpEntry> entries{TestEntry(u"a").SecretFromText("abc").Build(),
                                       TestEntry(u"b").SecretFromText("de").Build()};
  const Program::SecretBuffer shared = entries[0].SecretBytes();
  Program::ZeroSecrets(entries);
  EXPECT_EQ(shared->size(), 3u);
  EXPECT_TRUE(shared->IsAllZero());
  EXPECT_TRUE(entries[1].SecretBytes()->IsAllZero());
}

}  // namespace
