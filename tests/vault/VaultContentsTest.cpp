/*
 * Tests the vault plaintext format in both directions. BuildVaultPlaintext and BinaryWriter are
 * checked byte for byte, and BinaryReader is checked on malformed length prefixes and bad UTF-8.
 * ReadVaultContents is checked on every schema from hand-built RawContents, and LoadVaultPlaintext
 * on how it fills the global application state. A legacy version 2 file is sealed with the
 * reference Argon2id and AES-GCM and then opened through EncryptionEngine::Decrypt. The fixture
 * resets the global state around each test and sets a vault path, because schemas without a stored
 * name take it from that path.
 */
#include "vault/VaultContents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Errors.h"
#include "support/EntryBuilder.h"
#include "vault/AppState.h"
#include "vault/BinaryReader.h"
#include "vault/EncryptionEngine.h"
#include "vault/RawContents.h"
#include "vault/ReferenceCrypto.h"
#include "vault/VaultTestSupport.h"

namespace {

using TestSupport::TestEntry;

using Program::LoadVaultPlaintext;
using Program::ReadVaultContents;
using Program::s_entries;
using VaultTest::Build;
using VaultTest::RawContents;
using VaultTest::RawEntry;

// Copies the entry's secret into a plain vector so EXPECT_EQ can compare it. It dereferences
// SecretBytes() without checking, so the entry must hold a secret.
std::vector<std::uint8_t> Secret(const Program::TotpEntry& entry) {
  return {entry.SecretBytes()->begin(), entry.SecretBytes()->end()};
}

const std::vector<std::uint8_t> kHelloDeadBeef = {0x48, 0x65, 0x6C, 0x6C, 0x6F, 0x21, 0xDE, 0xAD, 0xBE, 0xEF};

// Resets in both SetUp and TearDown, so neither s_entries nor the flags carry over between tests.
// The path ends in work.vault, so the name derived for schemas 1 to 3 is "work".
class VaultContentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VaultTest::ResetAppState();
    Program::s_vaultPath = u"/vaults/work.vault";
  }
  void TearDown() override { VaultTest::ResetAppState(); }
};

TEST_F(VaultContentsTest, EncodingsAreByteExact) {
  Program::BinaryWriter w;
  w.WriteInt32(-2);
  w.WriteBool(true);
  w.WriteString(u"\u00E9");
  w.WriteString(u"\xD800");  // unpaired surrogate
  w.WriteString(std::u16string(200, u'a'));
  const Vorlane::SecureBytes bytes = w.Take();
  // The int32 -2 is four little-endian bytes and the bool is one byte. Each string is a 7-bit
  // length prefix followed by UTF-8. The unpaired surrogate goes out as the three-byte UTF-8 form
  // of U+FFFD, and the length 200 takes two prefix bytes, 0xC8 0x01, because 200 = 0x48 + 1 * 128.
  std::vector<std::uint8_t> expected = {0xFE, 0xFF, 0xFF, 0xFF, 1, 2, 0xC3, 0xA9, 3, 0xEF, 0xBF, 0xBD, 0xC8, 0x01};
  expected.insert(expected.end(), 200, 'a');
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), expected);

  Program::BinaryReader r(bytes.view());
  EXPECT_EQ(r.ReadInt32(), -2);
  EXPECT_TRUE(r.ReadBool());
  EXPECT_EQ(r.ReadString(), u"\u00E9");
  EXPECT_EQ(r.ReadString(), u"\uFFFD");
  EXPECT_EQ(r.ReadString(), std::u16string(200, u'a'));
  EXPECT_EQ(r.Remaining(), 0u);
}

TEST_F(VaultContentsTest, MalformedLengthPrefixesAreNotCryptographic) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    bool format;  // FormatError, else EndOfDataError
  } cases[] = {
      {{0x80, 0x80, 0x80, 0x80, 0x10}, true},  // does not end within 5 bytes
      {{0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, true},  // does not fit a signed 32-bit number
      {{0xFF, 0xFF, 0xFF, 0xFF, 0x07}, false},  // 2^31 - 1 bytes announced, none there
      {{0x80, 0x80}, false},
      {{0x02, 'a'}, false},
  };
  for (const Case& c : cases) {
    Program::BinaryReader r(c.bytes);
    if (c.format)
      EXPECT_THROW(r.ReadString(), Vorlane::FormatError);
    else
      EXPECT_THROW(r.ReadString(), Vorlane::EndOfDataError);
  }
  // The lead byte 0xC3 without its continuation byte is replaced by U+FFFD rather than refused,
  // and the 'a' after it is still read.
  const std::vector<std::uint8_t> broken = {0x02, 0xC3, 'a'};
  Program::BinaryReader r(broken);
  EXPECT_EQ(r.ReadString(), u"\uFFFDa");
}

TEST_F(VaultContentsTest, EmptyVaultContentsAreExact) {
  Program::s_vaultName = u"Tr\u00E9sor";
  Program::s_hideCodes = true;
  Program::s_showIssuer = true;
  Program::s_showNote = true;
  const Vorlane::SecureBytes contents = Program::BuildVaultPlaintext();
  // The fields are schema 8, then the 7 UTF-8 bytes of the name, then the hide-codes,
  // expiration-sound and automatic-save bytes, then the field bits, then an entry count of 0. The
  // sound and save bytes are not set by the test, so they come from the state ResetAppState
  // leaves.
  const std::vector<std::uint8_t> expected = {8, 0, 0, 0, 7, 'T', 'r', 0xC3, 0xA9, 's', 'o', 'r', 1, 0, 1,
                                              0x19, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::vector<std::uint8_t>(contents.begin(), contents.end()), expected);
  EXPECT_EQ(contents.size(), 15u + 1u + 7u);
}

TEST_F(VaultContentsTest, StateRoundTripsThroughTheContents) {
  Program::s_vaultName = u"Personal";
  Program::s_hideCodes = true;
  Program::s_expirationSound = true;
  Program::s_automaticSave = false;
  Program::s_showAccount = true;
  Program::s_showCountdown = true;
  Program::s_showProgressBar = false;
  Program::s_showNote = true;
  // The three entries cover a non-default algorithm, a 1024-byte secret with 10 digits, a
  // 300-second period and multi-line notes, and a one-byte secret with a 5-second period.
  s_entries.push_back(TestEntry(u"Mail")
                          .Secret({1, 2, 3})
                          .Issuer(u"Issuer")
                          .Account(u"acct")
                          .Digits(8)
                          .Period(60)
                          .Algorithm(Program::TotpAlgorithm::Sha256)
                          .Build());
  s_entries.push_back(TestEntry(u"\U0001F511 Bank")
                          .Secret(std::vector<std::uint8_t>(1024, 0xAB))
                          .Digits(10)
                          .Period(300)
                          .Algorithm(Program::TotpAlgorithm::Sha512)
                          .Notes(u"line one\nline two")
                          .Build());
  s_entries.push_back(TestEntry(u"Min").Secret({0}).Period(5).Build());
  const Vorlane::SecureBytes contents = Program::BuildVaultPlaintext();

  // Clears the state first, so every value checked below can only have come back from the
  // contents.
  VaultTest::ResetAppState();
  LoadVaultPlaintext(contents.view());

  EXPECT_EQ(Program::s_vaultName, u"Personal");
  EXPECT_TRUE(Program::s_hideCodes);
  EXPECT_TRUE(Program::s_expirationSound);
  EXPECT_FALSE(Program::s_automaticSave);
  // s_showIssuer was never set, so it must read back false; this shows the display flags survive
  // individually rather than all at once.
  EXPECT_FALSE(Program::s_showIssuer);
  EXPECT_TRUE(Program::s_showAccount);
  EXPECT_TRUE(Program::s_showCountdown);
  EXPECT_FALSE(Program::s_showProgressBar);
  EXPECT_TRUE(Program::s_showNote);
  ASSERT_EQ(s_entries.size(), 3u);
  EXPECT_EQ(s_entries[0].Name(), u"Mail");
  EXPECT_EQ(s_entries[0].Issuer(), u"Issuer");
  EXPECT_EQ(s_entries[0].AccountName(), u"acct");
  EXPECT_EQ(Secret(s_entries[0]), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(s_entries[0].Digits(), 8);
  EXPECT_EQ(s_entries[0].PeriodSeconds(), 60);
  EXPECT_EQ(s_entries[0].Algorithm(), Program::TotpAlgorithm::Sha256);
  EXPECT_EQ(s_entries[1].Name(), u"\U0001F511 Bank");
  EXPECT_EQ(Secret(s_entries[1]), std::vector<std::uint8_t>(1024, 0xAB));
  EXPECT_EQ(s_entries[1].Algorithm(), Program::TotpAlgorithm::Sha512);
  EXPECT_EQ(s_entries[1].Notes(), u"line one\nline two");
  EXPECT_EQ(s_entries[2].PeriodSeconds(), 5);
}

TEST_F(VaultContentsTest, EverySchemaReadsWithItsDefaults) {
  using Program::kFieldIssuer, Program::kFieldNote, Program::kFieldProgressBar;
  struct Expected {
    std::int32_t schema;
    std::u16string name;
    bool sound, autoSave;
    std::int32_t fieldBits;
    bool fullEntry;  // issuer, account and notes stored
  } cases[] = {
      {1, u"work", false, true, kFieldProgressBar, false},
      {2, u"work", true, true, kFieldProgressBar, false},
      {3, u"work", true, true, kFieldProgressBar, true},
      {4, u"Stored", true, true, kFieldProgressBar, true},
      {5, u"Stored", true, false, kFieldProgressBar, true},
      {6, u"Stored", true, false, kFieldProgressBar, true},
      {7, u"Stored", true, false, kFieldIssuer, true},  // bit 4 read but meaning nothing yet
      {8, u"Stored", true, false, kFieldIssuer | kFieldNote, true},
  };
  for (const Expected& e : cases) {
    SCOPED_TRACE(e.schema);
    RawEntry entry;
    // Schemas 1 to 5 store the base32 text and schemas 6 to 8 store the raw bytes. Both must give
    // kHelloDeadBeef, and algorithm 2 must read back as Sha512.
    entry.base32 = u"JBSWY3DPEHPK3PXP";
    entry.secret = kHelloDeadBeef;
    entry.digits = 7;
    entry.period = 45;
    entry.algorithm = 2;
    const std::vector<std::uint8_t> contents = Build({.schema = e.schema,
                                                      .vaultName = u"Stored",
                                                      .hideCodes = true,
                                                      .expirationSound = true,
                                                      .automaticSave = false,
                                                      .fieldBits = 0x11,
                                                      .entries = {entry}});
    const Program::VaultContents read = ReadVaultContents(contents, u"/vaults/work.vault");
    EXPECT_EQ(read.VaultName, e.name);
    EXPECT_TRUE(read.HideCodes);
    EXPECT_EQ(read.ExpirationSound, e.sound);
    EXPECT_EQ(read.AutomaticSave, e.autoSave);
    EXPECT_EQ(read.FieldBits, e.fieldBits);
    ASSERT_EQ(read.Entries.size(), 1u);
    const Program::TotpEntry& loaded = read.Entries[0];
    EXPECT_EQ(loaded.Name(), u"Mail");
    EXPECT_EQ(loaded.Issuer(), e.fullEntry ? u"Example" : u"");
    EXPECT_EQ(loaded.AccountName(), e.fullEntry ? u"me@example.com" : u"");
    EXPECT_EQ(loaded.Notes(), e.fullEntry ? u"note" : u"");
    EXPECT_EQ(Secret(loaded), kHelloDeadBeef);
    EXPECT_EQ(loaded.Digits(), 7);
    EXPECT_EQ(loaded.PeriodSeconds(), 45);
    EXPECT_EQ(loaded.Algorithm(), Program::TotpAlgorithm::Sha512);
    // Reading alone leaves the application state as it was.
    EXPECT_TRUE(Program::s_vaultName.empty());
    EXPECT_TRUE(s_entries.empty());
  }
}

TEST_F(VaultContentsTest, OldSchemaSecretTextsAreReadLeniently) {
  RawEntry lenient;
  // Spaces, hyphens, lower case and '=' padding are all accepted and decode to the same bytes as
  // the canonical text.
  lenient.base32 = u"  jbsw y3dp-ehpk 3pxp==== ";
  LoadVaultPlaintext(Build({.schema = 3, .entries = {lenient}}));
  ASSERT_EQ(s_entries.size(), 1u);
  EXPECT_EQ(Secret(s_entries[0]), kHelloDeadBeef);

  // Decoded secrets of old schemas have no upper bound.
  RawEntry huge;
  // 3200 base32 characters carry 5 bits each: 3200 * 5 / 8 = 2000 bytes.
  huge.base32 = std::u16string(3200, u'A');
  LoadVaultPlaintext(Build({.schema = 5, .entries = {huge}}));
  EXPECT_EQ(s_entries[0].SecretBytes()->size(), 2000u);
}

TEST_F(VaultContentsTest, StoredNamesAtTheLimitsAndDerivedNames) {
  constexpr std::u16string_view kPath = u"/vaults/work.vault";
  // The limit is counted in UTF-16 units. 98 units plus a surrogate pair make exactly 100 and are
  // accepted, while 99 plus the pair make 101 and are refused as a CryptographicError.
  EXPECT_EQ(ReadVaultContents(Build({.schema = 8, .vaultName = std::u16string(100, u'n')}), kPath).VaultName.size(),
            100u);
  // A character outside the BMP counts as two UTF-16 units.
  EXPECT_EQ(
      ReadVaultContents(Build({.schema = 4, .vaultName = std::u16string(98, u'n') + u"\U0001F511"}), kPath)
          .VaultName.size(),
      100u);
  EXPECT_THROW(
      ReadVaultContents(Build({.schema = 4, .vaultName = std::u16string(99, u'n') + u"\U0001F511"}), kPath),
      Vorlane::CryptographicError);
}

// Schema 1 has no stored name. The file name ".vault" would leave an empty name, so reading fails.
// In "archive.2024.vault" only the last extension is dropped.
TEST_F(VaultContentsTest, DerivedNameFromADotFileIsRefused) {
  try {
    (void)ReadVaultContents(Build({.schema = 1}), u"/vaults/.vault");
    FAIL() << "read";
  } catch (const Vorlane::CryptographicError& error) {
    EXPECT_EQ(error.Message(), u"Vault contains an invalid vault name.");
  }
  EXPECT_EQ(ReadVaultContents(Build({.schema = 2}), u"/vaults/archive.2024.vault").VaultName, u"archive.2024");
}

// Loading takes a schema without a stored name by the open vault's path.
TEST_F(VaultContentsTest, LoadingNamesAnOldVaultByItsPath) {
  Program::s_vaultPath = u"/vaults/archive.2024.vault";
  LoadVaultPlaintext(Build({.schema = 3}));
  EXPECT_EQ(Program::s_vaultName, u"archive.2024");
}

TEST_F(VaultContentsTest, HundredThousandEntriesLoad) {
  RawContents raw{.schema = 8};
  RawEntry entry;
  // Empty texts keep 100,000 entries small; the test is about the entry count, not the text sizes.
  entry.issuer = entry.account = entry.notes = u"";
  raw.entries.assign(100000, entry);
  LoadVaultPlaintext(Build(raw));
  EXPECT_EQ(s_entries.size(), 100000u);
}

// Entries read together share blocks of text: each must still see exactly
// its own four texts, whether empty, beyond ASCII, or longer than a block.
TEST_F(VaultContentsTest, EveryEntryReadsBackItsOwnTexts) {
  RawContents raw{.schema = 8};
  // The texts are chosen to catch a reader that mixes up one entry's texts with another's. They
  // include all-empty texts, characters outside ASCII and outside the BMP, a line separator,
  // issuer and notes of 40,000 and 70,000 units, and an ordinary entry after the long one.
  const std::vector<RawEntry> written = {
      {.name = u"A", .issuer = u"", .account = u"", .notes = u""},
      {.name = u"\u00c9t\u00e9 \U0001F511", .issuer = u"\u65e5\u672c", .account = u"x", .notes = u"\u2028"},
      {.name = u"Long", .issuer = std::u16string(40000, u'i'), .account = u"", .notes = std::u16string(70000, u'n')},
      {.name = u"After", .issuer = u"Issuer", .account = u"me@example.com", .notes = u"note"},
  };
  raw.entries = written;
  LoadVaultPlaintext(Build(raw));
  ASSERT_EQ(s_entries.size(), written.size());
  for (std::size_t i = 0; i < written.size(); ++i) {
    EXPECT_EQ(s_entries[i].Name(), written[i].name) << i;
    EXPECT_EQ(s_entries[i].Issuer(), written[i].issuer) << i;
    EXPECT_EQ(s_entries[i].AccountName(), written[i].account) << i;
    EXPECT_EQ(s_entries[i].Notes(), written[i].notes) << i;
  }
}

// Secrets read together share storage, yet each is its own buffer, and all
// are zeroed when the vault's entries are replaced.
TEST_F(VaultContentsTest, SecretsReadTogetherAreSeparateAndWipedWithTheEntries) {
  RawContents raw{.schema = 8};
  raw.entries = {RawEntry{.secret = {1, 1, 1}}, RawEntry{.secret = {2, 2}}, RawEntry{.secret = {3}}};
  LoadVaultPlaintext(Build(raw));
  ASSERT_EQ(s_entries.size(), 3u);
  // Holds a second reference to entry 1's buffer, so it outlives the entries that are replaced
  // below.
  const Program::SecretBuffer kept = s_entries[1].SecretBytes();
  // Zeroing one entry's secret in place must leave the neighbouring secrets, read in the same
  // load, untouched.
  s_entries[0].SecretBytes()->ZeroInPlace();
  EXPECT_EQ(Secret(s_entries[1]), (std::vector<std::uint8_t>{2, 2}));
  EXPECT_EQ(Secret(s_entries[2]), (std::vector<std::uint8_t>{3}));

  // Loading an empty vault replaces s_entries. The buffer still held by kept keeps its 2-byte size
  // but must now be all zeros.
  LoadVaultPlaintext(Build(RawContents{.schema = 8}));
  EXPECT_EQ(kept->size(), 2u);
  EXPECT_TRUE(kept->IsAllZero());
}

TEST_F(VaultContentsTest, LegacyVersionTwoFileOpens) {
  // Version 2 has no flags byte: costs at offset 5, salt at 17, nonce at 49.
  std::vector<std::uint8_t> header = {'V', 'R', 'L', 'N', 2};
  // The three little-endian costs fill offsets 5 to 16: 65536 KiB of memory, 1 iteration and 4
  // lanes. The 44 bytes that follow hold the 32-byte salt and then the 12-byte nonce, for 61 bytes
  // in all.
  VaultTest::AppendLe32(header, 65536);
  VaultTest::AppendLe32(header, 1);
  VaultTest::AppendLe32(header, 4);
  for (std::uint8_t i = 0; i < 44; ++i) header.push_back(static_cast<std::uint8_t>(i * 7));
  ASSERT_EQ(header.size(), 61u);
  const std::vector<std::uint8_t> contents = Build({.schema = 2, .entries = {RawEntry{}}});
  const std::vector<std::uint8_t> password = {'o', 'l', 'd'};
  const auto key = VaultTest::ReferenceArgon2id(password, std::span(header).subspan(17, 32), 65536, 1, 4);
  std::vector<std::uint8_t> image = header;
  // The whole 61-byte header is the associated data, and the result is the tag followed by the
  // ciphertext, appended to the header as a file stores it.
  const auto sealed = VaultTest::ReferenceAesGcm(key, std::span(header).subspan(49, 12), header, contents);
  image.insert(image.end(), sealed.begin(), sealed.end());

  EXPECT_FALSE(EncryptionEngine::RequiresKeyfile(image));
  // Version 2 needs no keyfile, so this digest must not take part in the key; opening succeeds
  // only if Decrypt leaves it out.
  const std::vector<std::uint8_t> anyDigest(32, 5);
  const Vorlane::SecureBytes opened = EncryptionEngine::Decrypt(image, std::u16string_view(u"old"), anyDigest);
  LoadVaultPlaintext(opened.view());
  // The name "work" comes from the path set in SetUp, because schema 2 stores no vault name.
  EXPECT_EQ(Program::s_vaultName, u"work");
  ASSERT_EQ(s_entries.size(), 1u);
  EXPECT_EQ(Secret(s_entries[0]), kHelloDeadBeef);
}

}  // namespace
