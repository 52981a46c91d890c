/*
 * Tests opening encrypted Aegis backups: the JSON is parsed leniently, DecryptAegisDatabase is
 * given a password, and the result or error is reduced to one string of kind and message so each
 * case compares a single value. The cases use real backups from fixtures, hand-built backups with
 * cheap scrypt costs from the AegisTest helpers, and corpus files written by other software.
 * Together they fix the order of the checks: the header structure, then every slot's fields,
 * parameters, count and total cost, all before any scrypt derivation, then the database payload
 * only once a slot has opened. Derivations are counted through a key arena observer; Base64
 * decoding and encoding are checked separately.
 */
#include "aegis/AegisBackupOpener.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>

#include "AegisTestSupport.h"
#include "aegis/JsonFieldReaders.h"
#include "kit/Seams.h"
#include "platform/Errors.h"

using AegisTest::AsString;
using AegisTest::Backup;
using AegisTest::Database;
using AegisTest::PasswordSlot;
using AegisTest::Slot;

namespace {

// The single message for no slot opening, whether the password is wrong or no password slot
// exists.
const char kUnlockFailure[] = "Unable to unlock any Aegis password slot.";

// The password goes over as a span of UTF-16 units; the lenient parse is the same one used for
// real backups.
Vorlane::SecureBytes Open(const std::string& json, std::u16string_view password) {
  const Program::JsonValue root = Program::ParseJson(json, Program::kLenientJson);
  return Program::DecryptAegisDatabase(root, std::span<const char16_t>(password.data(), password.size()));
}

// The error kind and message of opening `json`, or "opened: <text>".
std::string Outcome(const std::string& json, std::u16string_view password) {
  // Only the two expected error kinds are caught; any other exception escapes and fails the test.
  try {
    return "opened: " + AsString(Open(json, password));
  } catch (const Vorlane::InvalidDataError& error) {
    return "invalid: " + std::string(error.what());
  } catch (const Vorlane::CryptographicError& error) {
    return "crypto: " + std::string(error.what());
  }
}

// --- The real backup written by Aegis itself.

TEST(AegisBackupOpenerTest, RealBackupOpensToTheExactDatabaseBytes) {
  const std::string backup = AegisTest::ReadFile(AegisTest::FixturePath("aegis_encrypted.json"));
  const std::string expected = AegisTest::ReadFile(AegisTest::FixturePath("aegis_encrypted.decrypted-db.json"));
  ASSERT_FALSE(backup.empty());
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(Outcome(backup, u"test"), "opened: " + expected);
}

TEST(AegisBackupOpenerTest, RealBackupRefusesWrongPassword) {
  const std::string backup = AegisTest::ReadFile(AegisTest::FixturePath("aegis_encrypted.json"));
  EXPECT_EQ(Outcome(backup, u"Test"), std::string("crypto: ") + kUnlockFailure);
}

TEST(AegisBackupOpenerTest, RealBackupWithFlippedDatabaseTagFails) {
  std::string backup = AegisTest::ReadFile(AegisTest::FixturePath("aegis_encrypted.json"));
  // The tag text is 32 hex digits, so offset 31 is its last digit. Changing it leaves the slot
  // intact but breaks the database's authentication, so the outcome must be a crypto error other
  // than the unlock failure.
  const std::string tag = "5db2470edf2d12f82a89ae7f48ccd50c";
  const auto at = backup.find(tag);
  ASSERT_NE(at, std::string::npos);
  backup[at + 31] = 'd';  // last tag byte 0x0c becomes 0x0d
  const std::string outcome = Outcome(backup, u"test");
  // rfind with position 0 matches only at the start, making this a prefix check.
  EXPECT_EQ(outcome.rfind("crypto: ", 0), 0u) << outcome;
  EXPECT_EQ(outcome.find(kUnlockFailure), std::string::npos) << "the slot opened; the database failed";
}

TEST(AegisBackupOpenerTest, RealPlaintextBackupParses) {
  const std::string backup = AegisTest::ReadFile(AegisTest::FixturePath("aegis_plain.json"));
  const Program::JsonValue root = Program::ParseJson(backup, Program::kLenientJson);
  const Program::JsonValue* db = root.Find("db");
  ASSERT_TRUE(db != nullptr && db->IsObject());
  const auto& entries = db->Find("entries")->Elements();
  ASSERT_EQ(entries.size(), 7u);
  EXPECT_EQ(Program::GetJsonString(entries[1], "name"), u"James");
  EXPECT_EQ(Program::GetJsonString(*entries[1].Find("info"), "secret"), u"5OO1DCXFUHKPQ5EJP0HTCMVNEJ");
  // The 30 is only a fallback; the entry's own period of 20 must win.
  EXPECT_EQ(Program::GetJsonInt32(*entries[1].Find("info"), "period", 30), 20);
  EXPECT_EQ(Program::ParseAegisAlgorithm(Program::GetJsonString(*entries[2].Find("info"), "algo")),
            Program::TotpAlgorithm::Sha512);
  EXPECT_EQ(Program::GetJsonString(entries[6], "type"), u"steam");
}

// --- Hand-made backups with cheap scrypt costs.

const char kDatabase[] = "{\"version\": 3, \"entries\": []}";

// The rows follow the order of the checks: header missing or not an object, slots missing or null,
// params missing or not an object, db missing or not a string. Each row repairs the earlier fault,
// and only the last, fully formed one reaches the slot with its refused N.
TEST(AegisBackupOpenerTest, StructuralChecksComeFirstInOrder) {
  const Database db(kDatabase);
  Slot bad = PasswordSlot(u"pw");
  bad.n = "1000";  // would fail if any slot were looked at
  const std::string slots = "[" + bad.Json() + "]";
  const std::string params = db.Params();
  const std::string payload = "\"" + db.payload + "\"";
  struct Case {
    std::string json;
    std::string expected;
  };
  const Case cases[] = {
      {"{\"db\": " + payload + "}", "invalid: Encrypted Aegis backup is missing its header."},
      {"{\"header\": [], \"db\": " + payload + "}", "invalid: Encrypted Aegis backup is missing its header."},
      {"{\"header\": {\"params\": " + params + "}, \"db\": " + payload + "}",
       "invalid: Encrypted Aegis backup has no key slots."},
      {"{\"header\": {\"slots\": null, \"params\": " + params + "}, \"db\": " + payload + "}",
       "invalid: Encrypted Aegis backup has no key slots."},
      {"{\"header\": {\"slots\": " + slots + "}, \"db\": " + payload + "}",
       "invalid: Encrypted Aegis backup is missing database encryption parameters."},
      {"{\"header\": {\"slots\": " + slots + ", \"params\": \"x\"}, \"db\": " + payload + "}",
       "invalid: Encrypted Aegis backup is missing database encryption parameters."},
      {"{\"header\": {\"slots\": " + slots + ", \"params\": " + params + "}}",
       "invalid: Encrypted Aegis backup has an invalid database payload."},
      {"{\"header\": {\"slots\": " + slots + ", \"params\": " + params + "}, \"db\": {}}",
       "invalid: Encrypted Aegis backup has an invalid database payload."},
      {"{\"header\": {\"slots\": " + slots + ", \"params\": " + params + "}, \"db\": " + payload + "}",
       "invalid: Aegis backup contains an unsupported scrypt N parameter."},
  };
  for (const Case& c : cases) EXPECT_EQ(Outcome(c.json, u"pw"), c.expected) << c.json;
}

TEST(AegisBackupOpenerTest, SlotWalk) {
  const Database db(kDatabase);
  const std::string opened = std::string("opened: ") + kDatabase;
  const std::string locked = std::string("crypto: ") + kUnlockFailure;
  Slot other = PasswordSlot(u"pw");
  // A slot type other than the password one, which the walk must skip without opening.
  other.type = "2";
  Slot asStrings = PasswordSlot(u"pw", 16, 2, 2);
  // Numbers written as strings, even with spaces or a plus sign, are still read as numbers.
  asStrings.type = "\"1\"";
  asStrings.n = "\" 16 \"";
  asStrings.r = "\"2\"";
  asStrings.p = "\"+2\"";
  Slot upper = PasswordSlot(u"pw");
  // Hex fields are accepted in upper case as well.
  for (std::string* field : {&upper.salt, &upper.key, &upper.keyNonce, &upper.keyTag})
    for (char& c : *field) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  Slot noN = PasswordSlot(u"pw");
  noN.n = "null";
  Slot badN = PasswordSlot(u"other");
  badN.n = "1000";
  Slot noType = PasswordSlot(u"pw");
  noType.type = "null";

  struct Case {
    const char* what;
    std::vector<std::string> slots;
    std::u16string password;
    std::string expected;
  };
  const Case cases[] = {
      {"one slot", {PasswordSlot(u"pw").Json()}, u"pw", opened},
      {"empty slots", {}, u"pw", locked},
      {"non-objects only", {"1", "\"x\"", "null", "[]"}, u"pw", locked},
      {"other types only", {other.Json(), noType.Json()}, u"pw", locked},
      {"other type before password slot", {other.Json(), "7", PasswordSlot(u"pw").Json()}, u"pw", opened},
      {"first slot for another password", {PasswordSlot(u"other", 16, 1, 1, 7).Json(), PasswordSlot(u"pw").Json()},
       u"pw", opened},
      {"wrong password", {PasswordSlot(u"pw").Json()}, u"PW", locked},
      {"numbers given as strings", {asStrings.Json()}, u"pw", opened},
      {"upper-case hexadecimal", {upper.Json()}, u"pw", opened},
      {"missing n ends the walk", {noN.Json(), PasswordSlot(u"pw").Json()}, u"pw",
       "invalid: Aegis backup contains an unsupported scrypt N parameter."},
      {"n 1000 ends the walk", {badN.Json(), PasswordSlot(u"pw").Json()}, u"pw",
       "invalid: Aegis backup contains an unsupported scrypt N parameter."},
      {"every slot is checked before the first is tried", {PasswordSlot(u"pw").Json(), badN.Json()}, u"pw",
       "invalid: Aegis backup contains an unsupported scrypt N parameter."},
      {"three password slots and a biometric one, the last password slot opening",
       {PasswordSlot(u"other", 16, 1, 1, 7).Json(), other.Json(), PasswordSlot(u"else", 16, 2, 1, 9).Json(),
        PasswordSlot(u"pw", 16, 1, 2).Json()},
       u"pw", opened},
      {"empty password", {PasswordSlot(u"").Json()}, u"", opened},
      {"non-ASCII password", {PasswordSlot(u"p\u00e4ss\U0001F511").Json()}, u"p\u00e4ss\U0001F511", opened},
  };
  // Every case shares the same database parameters and payload; only the slot list and the
  // password change.
  for (const Case& c : cases) EXPECT_EQ(Outcome(Backup(c.slots, db.Params(), db.payload), c.password), c.expected)
      << c.what;
}

// Every scrypt derivation maps one table; counting them counts the
// derivations.
int g_tablesMapped = 0;
// The pointer and size are ignored; each call counts one derivation.
void CountTable(const std::uint8_t*, std::size_t) { ++g_tablesMapped; }

// The number and work of all password slots together are weighed before
// the first derivation. The slots here that claim Aegis's costs or more hold
// fields that would never open; only the cheap one really opens.
TEST(AegisBackupOpenerTest, SlotsOverTheBudgetAreRefusedBeforeAnyDerivation) {
  const Database db(kDatabase);
  const std::string opened = std::string("opened: ") + kDatabase;
  const std::string refused =
      "invalid: Aegis backup asks for more key-derivation work than 16 password slots of Aegis's own strength.";
  const std::string tooMany = "invalid: Aegis backup holds more than 32 password slots.";
  // The slots it builds are for another password, so they never open and only their declared cost
  // matters.
  const auto costing = [](const char* n, const char* r, const char* p, const char* type = "1") {
    Slot slot = PasswordSlot(u"other");
    slot.n = n;
    slot.r = r;
    slot.p = p;
    slot.type = type;
    return slot.Json();
  };
  const auto times = [](std::size_t count, const std::string& slot) { return std::vector<std::string>(count, slot); };
  const auto plus = [](std::vector<std::string> slots, const std::vector<std::string>& more) {
    slots.insert(slots.end(), more.begin(), more.end());
    return slots;
  };
  // 32768 * 8 * 1 = 262144 units per slot, and 16 such slots are the budget. The hostile slot's
  // 1048576 * 4 * 16 = 67108864 is 256 times that, over the budget on its own.
  const std::string aegis = costing("32768", "8", "1");
  const std::string hostile = costing("1048576", "4", "16");
  const std::string opens = PasswordSlot(u"pw").Json();  // N * r * p = 16
  const std::string badN = costing("1000", "8", "1");
  // 2 * 1 * 16 = 32 units, cheap enough that 32 of them stay far under the budget and only the
  // slot count limits them.
  const std::string cheapWide = costing("2", "1", "16");

  struct Case {
    const char* what;
    std::vector<std::string> slots;
    std::string expected;
    int tables;
  };
  // Totals, as an example: 15 * 262144 + 16 = 3932176 fits under 16 * 262144 = 4194304, while 16
  // Aegis slots plus the opening one exceed it. In the 32-slot case each of the 31 wrong slots
  // derives once before the opening slot: 32 tables. Slots of the other type count toward neither
  // the budget nor the limit of 32.
  const Case cases[] = {
      {"64 slots of 256 times Aegis's work", times(64, hostile), refused, 0},
      {"one slot of 256 times Aegis's work", {hostile}, refused, 0},
      {"the cheap slot opens first, but the rest is counted too", plus({opens}, times(16, aegis)), refused, 0},
      {"15 of Aegis's slots and a cheap one fit", plus({opens}, times(15, aegis)), opened, 1},
      {"slots of other types are never derived", plus({opens}, times(64, costing("1048576", "4", "16", "2"))),
       opened, 1},
      {"refused parameters after the opening slot refuse the backup", plus({opens, badN}, times(64, hostile)),
       "invalid: Aegis backup contains an unsupported scrypt N parameter.", 0},
      {"refused parameters first keep their own message", plus({badN}, times(64, hostile)),
       "invalid: Aegis backup contains an unsupported scrypt N parameter.", 0},
      {"32 password slots are tried", plus(times(31, cheapWide), {opens}), opened, 32},
      {"33 are refused, the cheapest too", plus(times(32, cheapWide), {opens}), tooMany, 0},
      {"many biometric slots are skipped", plus(times(1000, costing("2", "1", "16", "2")), {opens}), opened, 1},
  };
  for (const Case& c : cases) {
    // Reset for each case, and the observer lives only for that case's open.
    g_tablesMapped = 0;
    const Vorlane::ScopedKeyArenaObserver observer(&CountTable);
    EXPECT_EQ(Outcome(Backup(c.slots, db.Params(), db.payload), u"pw"), c.expected) << c.what;
    EXPECT_EQ(g_tablesMapped, c.tables) << c.what;
  }
}

TEST(AegisBackupOpenerTest, HexFieldsAndKeyParameters) {
  const Database db(kDatabase);
  struct Case {
    std::function<void(Slot&)> change;
    std::string expected;
  };
  // Each change breaks one field: 62 hex digits are too short for the salt, an empty salt has no
  // length, 'g' and ' ' are not hex, and the nonce gains a byte.
  const Case cases[] = {
      {[](Slot& s) { s.salt.resize(62); }, "Aegis scrypt salt has an invalid length."},
      {[](Slot& s) { s.salt.clear(); }, "Aegis scrypt salt has an invalid length."},
      {[](Slot& s) { s.salt[10] = 'g'; }, "Aegis scrypt salt is not valid hexadecimal data."},
      {[](Slot& s) { s.salt[0] = ' '; }, "Aegis scrypt salt is not valid hexadecimal data."},
      {[](Slot& s) { s.withKeyParams = false; }, "Aegis password slot is missing key parameters."},
      {[](Slot& s) { s.keyNonce += "00"; }, "Aegis key nonce has an invalid length."},
      {[](Slot& s) { s.keyTag[31] = 'z'; }, "Aegis key tag is not valid hexadecimal data."},
      {[](Slot& s) { s.key.resize(63); }, "Aegis wrapped master key has an invalid length."},
  };
  for (const Case& c : cases) {
    Slot slot = PasswordSlot(u"pw");
    c.change(slot);
    // Malformed after a slot that would open, and refused before any
    // derivation.
    const std::string backup = Backup({PasswordSlot(u"pw").Json(), slot.Json()}, db.Params(), db.payload);
    g_tablesMapped = 0;
    const Vorlane::ScopedKeyArenaObserver observer(&CountTable);
    EXPECT_EQ(Outcome(backup, u"pw"), "invalid: " + c.expected) << slot.Json();
    EXPECT_EQ(g_tablesMapped, 0) << slot.Json();
  }
  // A malformed wrapped key ends the walk even for a wrong password: the
  // fields are read before the unwrap is tried.
  Slot slot = PasswordSlot(u"pw");
  // Non-hex digits at the start of the wrapped key; the wrong password below still gives this
  // invalid-data error, not the unlock failure.
  slot.key = "zz" + slot.key.substr(2);
  EXPECT_EQ(Outcome(Backup({slot.Json()}, db.Params(), db.payload), u"wrong"),
            "invalid: Aegis wrapped master key is not valid hexadecimal data.");
}

TEST(AegisBackupOpenerTest, DatabaseFieldsAndPayload) {
  const Database db(kDatabase);
  const std::string slot = PasswordSlot(u"pw").Json();
  // Builds the database params object from a nonce and a tag given as hex text.
  auto params = [](const std::string& nonce, const std::string& tag) {
    return "{\"nonce\": \"" + nonce + "\", \"tag\": \"" + tag + "\"}";
  };
  std::string spaced;
  // After each index that is a multiple of five, a space and the JSON escapes for CR, LF and tab
  // are inserted; once the JSON is parsed the payload holds that whitespace, which the decoder
  // must skip.
  for (std::size_t i = 0; i < db.payload.size(); ++i) spaced += db.payload.substr(i, 1) + (i % 5 ? "" : " \\r\\n\\t");
  std::string flipped = db.payload;
  // Swapping the first character between A and B keeps valid Base64 but changes the ciphertext, so
  // the tag check fails.
  flipped[0] = flipped[0] == 'A' ? 'B' : 'A';
  struct Case {
    std::string params, payload, expected;
  };
  // Dropping two hex digits shortens the nonce by one byte; a missing nonce is reported as a wrong
  // length. The payload cut by one character no longer has a length that is a multiple of four,
  // the extra "=" over-pads it, and '*' is outside the alphabet. An all-zero tag is well formed
  // but fails authentication.
  const Case cases[] = {
      {params(db.nonce.substr(2), db.tag), db.payload, "invalid: Aegis database nonce has an invalid length."},
      {params(db.nonce, "x" + db.tag.substr(1)), db.payload, "invalid: Aegis database tag is not valid hexadecimal data."},
      {"{\"tag\": \"" + db.tag + "\"}", db.payload, "invalid: Aegis database nonce has an invalid length."},
      {db.Params(), db.payload.substr(1), "invalid: Aegis database payload is not valid Base64."},
      {db.Params(), db.payload + "=", "invalid: Aegis database payload is not valid Base64."},
      {db.Params(), "*" + db.payload.substr(1), "invalid: Aegis database payload is not valid Base64."},
      {db.Params(), spaced, std::string("opened: ") + kDatabase},
      {db.Params(), flipped, "crypto: The computed authentication tag did not match the input authentication tag."},
      {params(db.nonce, std::string(32, '0')), db.payload,
       "crypto: The computed authentication tag did not match the input authentication tag."},
  };
  for (const Case& c : cases) EXPECT_EQ(Outcome(Backup({slot}, c.params, c.payload), u"pw"), c.expected) << c.payload;

  // An empty payload is a valid (empty) ciphertext; parsing it is the caller's business.
  const Database empty("");
  // Encrypting empty data yields an empty payload string.
  EXPECT_EQ(empty.payload, "");
  EXPECT_EQ(Outcome(Backup({slot}, empty.Params(), empty.payload), u"pw"), "opened: ");

  // The payload is looked at only once a slot has opened.
  EXPECT_EQ(Outcome(Backup({slot}, db.Params(), "not base64!"), u"wrong"), std::string("crypto: ") + kUnlockFailure);
}

TEST(AegisBackupOpenerTest, Base64Rules) {
  const std::pair<std::u16string, std::string> valid[] = {
      {u"", ""}, {u"Zg==", "f"}, {u"Zm8=", "fo"}, {u"Zm9v", "foo"}, {u"Zm9vYg==", "foob"},
      {u" Zm9v\r\nYmFy\t", "foobar"}, {u"+/+/", "\xfb\xff\xbf"},
  };
  // Decoding skips spaces, CR, LF and tab and accepts standard padding.
  for (const auto& [text, bytes] : valid) EXPECT_EQ(AsString(Program::Base64Decode(text, u"bad")), bytes);
  // Encoding is checked only for texts without whitespace, which the encoder never writes, and the
  // empty text is left out.
  for (const auto& [text, bytes] : valid)
    if (!text.empty() && text.find(u' ') == std::u16string::npos) {
      EXPECT_EQ(Program::Base64Encode(AegisTest::Bytes(bytes)), text);
    }
  // Refused: missing padding, too much padding, padding in the middle, the URL-safe characters '-'
  // and '_', a non-ASCII letter, and a vertical tab, which is not among the skipped whitespace.
  const std::u16string invalid[] = {u"Zg", u"Zg=", u"Z===", u"====", u"Zg==Zg==", u"Z=g=", u"Zm9-", u"Zm9v_",
                                    u"Zm9v\u00e9AAA", u"Zm\v9v"};
  for (const auto& text : invalid) EXPECT_THROW(Program::Base64Decode(text, u"bad"), Vorlane::InvalidDataError);
}

}  // namespace

namespace {

// Written by Python's hashlib.scrypt and the cryptography package: a slot of
// another type, a slot for another password, then one for "test" (p = 2),
// with the numbers once as JSON numbers and once as strings.
TEST(AegisBackupOpenerTest, OpensBackupsWrittenByAnIndependentImplementation) {
  // VORLANE_SOURCE_DIR locates the source tree, so the corpus files are read from there whatever
  // the working folder.
  const std::string corpus = std::string(VORLANE_SOURCE_DIR) + "/fuzz/corpus/aegis_backup_fuzz/";
  const std::string expected =
      R"({"version": 3, "entries": [{"type": "totp", "name": "a", "info": {"secret": "JBSWY3DP", "digits": "8"}}], "groups": []})";
  for (const char* name : {"encrypted_cheap", "encrypted_cheap_strings"}) {
    const std::string backup = AegisTest::ReadFile(corpus + name);
    ASSERT_FALSE(backup.empty()) << name;
    EXPECT_EQ(Outcome(backup, u"test"), "opened: " + expected) << name;
    // Changing the case of a single letter must fail, so the files open only with the exact
    // password.
    EXPECT_EQ(Outcome(backup, u"tesT"), std::string("crypto: ") + kUnlockFailure) << name;
  }
}

}  // namespace
