// Opening damaged vault files: each check in the order it runs, with the
// message and error kind that decide how the unlock flow reports it. Faults
// of the file are found by decrypting it; faults of the contents by the
// contents reader alone, since the encryption around them plays no part.
// A failure leaves the application state untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Errors.h"
#include "support/EntryBuilder.h"
#include "vault/AppState.h"
#include "vault/EncryptionEngine.h"
#include "vault/RawContents.h"
#include "vault/ReferenceCrypto.h"
#include "vault/VaultContents.h"
#include "vault/VaultTestSupport.h"

namespace {

using TestSupport::TestEntry;

using VaultTest::Build;
using VaultTest::RawContents;
using VaultTest::RawEntry;
using Bytes = std::vector<std::uint8_t>;

// The two error families the unlock flow reports differently; RefusalOf maps a caught
// CryptographicError or EndOfDataError to one of them.
enum class Kind { Cryptographic, EndOfData };

// One damaged input: name becomes the test suffix and the printed parameter, image builds the
// bytes when the test runs, and digest is the keyfile digest passed to Decrypt, empty for none.
struct DamageCase {
  const char* name;
  std::function<Bytes()> image;
  Kind kind;
  std::u16string message;  // empty: the provider's own tag message, not checked
  Bytes digest = {};
};

// Writes the 18 fixed header bytes (magic, version, flag byte, then memory, passes and lanes as
// little-endian 32-bit words) and pads with 0x5A to size; at 100 bytes the length check passes and
// the header fields decide.
Bytes HeaderOnly(std::uint8_t version, std::uint8_t flags, std::int32_t memory, std::int32_t passes,
                 std::int32_t lanes, std::size_t size) {
  Bytes image = {'V', 'R', 'L', 'N', version, flags};
  VaultTest::AppendLe32(image, static_cast<std::uint32_t>(memory));
  VaultTest::AppendLe32(image, static_cast<std::uint32_t>(passes));
  VaultTest::AppendLe32(image, static_cast<std::uint32_t>(lanes));
  image.resize(size, 0x5A);
  return image;
}

// A real vault sealed with "pw", the password the test body decrypts with, so decryption gets as
// far as authentication.
Bytes Sealed(const Bytes& contents) {
  const Vorlane::SecureBytes image = VaultTest::MakeVaultImage(contents, u"pw");
  return {image.begin(), image.end()};
}

// Contents of the given schema holding one entry changed by `change`.
std::function<Bytes()> WithEntry(std::function<void(RawEntry&)> change, std::int32_t schema = 8) {
  // change and schema are captured by value because the lambda runs after WithEntry has returned;
  // schema defaults to 8.
  return [change, schema] {
    RawEntry entry;
    change(entry);
    return Build({.schema = schema, .entries = {entry}});
  };
}

std::function<Bytes()> WithContents(std::function<void(RawContents&)> change) {
  // Starts from one default entry, so the contents are valid except for what change alters.
  return [change] {
    RawContents contents;
    contents.entries = {RawEntry{}};
    change(contents);
    return Build(contents);
  };
}

constexpr char16_t kInvalidEntry[] = u"Vault contains an invalid TOTP entry.";

// In the order the checks run: length before magic, so 76 bytes of X still read as short; version
// 3 needs at least 78 bytes; then flags, then a missing keyfile, reported even when every cost is
// zero and when the digest has only 16 bytes; then costs. The last two reach authentication, where
// a flipped final byte or a flipped header byte at offset 20 both fail.
const DamageCase kFileCases[] = {
    {"ShortFile", [] { return HeaderOnly(3, 0, 65536, 1, 1, 76); }, Kind::Cryptographic,
     u"Encrypted data is invalid."},
    {"ShortFileWithOtherMagicIsShortFirst", [] { Bytes b(76, 'X'); return b; }, Kind::Cryptographic,
     u"Encrypted data is invalid."},
    {"BadMagic", [] { Bytes b = HeaderOnly(3, 0, 65536, 1, 1, 100); b[3] = 'M'; return b; }, Kind::Cryptographic,
     u"Invalid Vorlane vault."},
    {"Version1", [] { return HeaderOnly(1, 0, 65536, 1, 1, 100); }, Kind::Cryptographic,
     u"Unsupported vault version: 1."},
    {"Version4", [] { return HeaderOnly(4, 0, 65536, 1, 1, 100); }, Kind::Cryptographic,
     u"Unsupported vault version: 4."},
    {"Version3Of77Bytes", [] { return HeaderOnly(3, 0, 65536, 1, 1, 77); }, Kind::Cryptographic,
     u"Encrypted data is invalid."},
    {"UnknownFlagBit", [] { return HeaderOnly(3, 0x04, 65536, 1, 1, 100); }, Kind::Cryptographic,
     u"Vault uses unsupported encryption flags."},
    {"MemoryTooSmall", [] { return HeaderOnly(3, 0, 65535, 1, 1, 100); }, Kind::Cryptographic,
     u"Invalid Argon2 memory parameter."},
    {"IterationsTooMany", [] { return HeaderOnly(3, 0, 65536, 13, 1, 100); }, Kind::Cryptographic,
     u"Invalid Argon2 iteration parameter."},
    {"ParallelismTooHigh", [] { return HeaderOnly(3, 0, 65536, 1, 17, 100); }, Kind::Cryptographic,
     u"Invalid Argon2 parallelism parameter."},
    {"KeyfileRequired", [] { return HeaderOnly(3, 1, 65536, 1, 1, 100); }, Kind::Cryptographic,
     u"This vault requires a keyfile."},
    {"KeyfileRequiredShortDigest", [] { return HeaderOnly(3, 1, 65536, 1, 1, 100); }, Kind::Cryptographic,
     u"This vault requires a keyfile.", Bytes(16, 1)},
    {"KeyfileRequiredBeforeCosts", [] { return HeaderOnly(3, 1, 0, 0, 0, 100); }, Kind::Cryptographic,
     u"This vault requires a keyfile."},
    {"TagMismatch", [] { Bytes b = Sealed(Build({.entries = {RawEntry{}}})); b.back() ^= 1; return b; },
     Kind::Cryptographic, u""},
    {"ChangedHeaderByte", [] { Bytes b = Sealed(Build({})); b[20] ^= 0x80; return b; }, Kind::Cryptographic, u""},
};

// Schemas 0, 9 and -1 are refused while 1, 3, 7 and 8 are read by other cases. Names that are
// empty, only whitespace (U+3000 counts) or 101 characters long are refused, as are settings bit
// 0x20, an entry count of -1 or 100001 and secret lengths 0 and 1025; a zero secret length is
// found before the blank name of the same entry.
const DamageCase kContentsCases[] = {
    {"Schema0", WithContents([](RawContents& c) { c.schema = 0; }), Kind::Cryptographic,
     u"Unsupported vault schema: 0."},
    {"Schema9", WithContents([](RawContents& c) { c.schema = 9; }), Kind::Cryptographic,
     u"Unsupported vault schema: 9."},
    {"SchemaMinus1", WithContents([](RawContents& c) { c.schema = -1; }), Kind::Cryptographic,
     u"Unsupported vault schema: -1."},
    {"BlankName", WithContents([](RawContents& c) { c.vaultName = u" \t\u3000"; }), Kind::Cryptographic,
     u"Vault contains an invalid vault name."},
    {"EmptyName", WithContents([](RawContents& c) { c.vaultName = u""; }), Kind::Cryptographic,
     u"Vault contains an invalid vault name."},
    {"Name101", WithContents([](RawContents& c) { c.vaultName = std::u16string(101, u'x'); }), Kind::Cryptographic,
     u"Vault contains an invalid vault name."},
    {"SettingsBit5", WithContents([](RawContents& c) { c.fieldBits = 0x20; }), Kind::Cryptographic,
     u"Vault contains invalid TOTP screen settings."},
    {"SettingsMinus1Schema7", WithContents([](RawContents& c) { c.schema = 7; c.fieldBits = -1; }),
     Kind::Cryptographic, u"Vault contains invalid TOTP screen settings."},
    {"EntryCount100001", WithContents([](RawContents& c) { c.count = 100001; }), Kind::Cryptographic,
     u"Invalid vault entry count."},
    {"EntryCountMinus1", WithContents([](RawContents& c) { c.count = -1; }), Kind::Cryptographic,
     u"Invalid vault entry count."},
    {"SecretLength0", WithEntry([](RawEntry& e) { e.secret.clear(); }), Kind::Cryptographic,
     u"Vault contains an invalid TOTP secret length."},
    {"SecretLength1025", WithEntry([](RawEntry& e) { e.secret.assign(1025, 1); }), Kind::Cryptographic,
     u"Vault contains an invalid TOTP secret length."},
    {"BlankNameWithSecretLength0IsALengthFault", WithEntry([](RawEntry& e) { e.name = u" "; e.secret.clear(); }),
     Kind::Cryptographic, u"Vault contains an invalid TOTP secret length."},
    {"TruncatedSecret",
     [] {
       RawEntry e;
       // Declares 20 secret bytes but writes 19, so once the tail is cut the reader runs out one
       // byte short inside the secret and says so in its own message.
       e.secretLength = 20;
       e.secret.assign(19, 7);
       e.notes = u"";
       Bytes c = Build({.entries = {e}});
       c.resize(c.size() - 13);  // the contents end right after the 19 secret bytes
       return c;
     },
     Kind::EndOfData, u"Vault ended while reading a TOTP secret."},
    {"TruncatedField", [] { Bytes c = Build({.entries = {RawEntry{}}}); c.resize(c.size() - 7); return c; },
     Kind::EndOfData, u"Unable to read beyond the end of the stream."},
    {"BlankEntryName", WithEntry([](RawEntry& e) { e.name = u"  "; }), Kind::Cryptographic, kInvalidEntry},
    {"Digits5", WithEntry([](RawEntry& e) { e.digits = 5; }), Kind::Cryptographic, kInvalidEntry},
    {"Digits11", WithEntry([](RawEntry& e) { e.digits = 11; }), Kind::Cryptographic, kInvalidEntry},
    {"Period4", WithEntry([](RawEntry& e) { e.period = 4; }), Kind::Cryptographic, kInvalidEntry},
    {"Period301", WithEntry([](RawEntry& e) { e.period = 301; }), Kind::Cryptographic, kInvalidEntry},
    {"Algorithm3", WithEntry([](RawEntry& e) { e.algorithm = 3; }), Kind::Cryptographic, kInvalidEntry},
    {"AlgorithmMinus1", WithEntry([](RawEntry& e) { e.algorithm = -1; }), Kind::Cryptographic, kInvalidEntry},
    {"Base32WithDigit1", WithEntry([](RawEntry& e) { e.base32 = u"JBSWY3DP1HPK3PXP"; }, 3), Kind::Cryptographic,
     kInvalidEntry},
    {"Base32Empty", WithEntry([](RawEntry& e) { e.base32 = u" "; }, 1), Kind::Cryptographic, kInvalidEntry},
    {"TrailingByte", WithContents([](RawContents& c) { c.trailing = {0}; }), Kind::Cryptographic,
     u"Unexpected trailing vault data."},
};

// gtest prints a failing parameter with this, showing the case name instead of the struct's raw
// bytes.
void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.name; }

struct Refusal {
  Kind kind;
  std::u16string message;
};

// The kind and message of what `open` raised; fails the test when it opened.
std::optional<Refusal> RefusalOf(const std::function<void()>& open) {
  // Any other exception type escapes to gtest, which counts it as a failure.
  try {
    open();
  } catch (const Vorlane::CryptographicError& error) {
    return Refusal{Kind::Cryptographic, error.Message()};
  } catch (const Vorlane::EndOfDataError& error) {
    return Refusal{Kind::EndOfData, error.Message()};
  }
  ADD_FAILURE() << "opened";
  return std::nullopt;
}

void ExpectRefusal(const DamageCase& c, const std::function<void()>& open) {
  const std::optional<Refusal> refusal = RefusalOf(open);
  // A missing refusal has already been reported by RefusalOf.
  if (!refusal) return;
  EXPECT_EQ(refusal->kind, c.kind);
  if (!c.message.empty()) {
    EXPECT_EQ(refusal->message, c.message);
  }
}

// An open vault that a failed opening must leave exactly as it was.
class DamagedVaultStateTest : public ::testing::Test {
 protected:
  // Sets a state unlike the reset one, with a three-byte secret, so any field a failed open
  // overwrote would show.
  void SetUp() override {
    VaultTest::ResetAppState();
    Program::s_vaultPath = u"/vaults/work.vault";
    Program::s_vaultName = u"Before";
    Program::s_hideCodes = true;
    Program::s_showNote = true;
    Program::s_entries.push_back(TestEntry(u"Kept").Secret({1, 2, 3}).Build());
    // Keeps the buffer pointer to check later that the same buffer, not a copy, is still in the
    // list and still holds its bytes.
    keptSecret_ = Program::s_entries[0].SecretBytes();
  }
  void TearDown() override { VaultTest::ResetAppState(); }

  void ExpectStateKept() const {
    EXPECT_EQ(Program::s_vaultName, u"Before");
    EXPECT_TRUE(Program::s_hideCodes);
    // Fields left at their reset values are checked too, so an open that wrote defaults back would
    // fail.
    EXPECT_FALSE(Program::s_expirationSound);
    EXPECT_TRUE(Program::s_automaticSave);
    EXPECT_TRUE(Program::s_showNote);
    EXPECT_TRUE(Program::s_showProgressBar);
    ASSERT_EQ(Program::s_entries.size(), 1u);
    EXPECT_EQ(Program::s_entries[0].SecretBytes(), keptSecret_);
    EXPECT_EQ((*keptSecret_)[2], 3);
  }

 private:
  Program::SecretBuffer keptSecret_;
};

// Adds case parameters to the state fixture, so each file case also checks that the state is kept.
class DamagedVaultTest : public DamagedVaultStateTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedVaultTest, IsRefusedWithItsMessageAndKind) {
  const DamageCase& c = GetParam();
  const Bytes image = c.image();
  // Decrypt and load run in one lambda as unlocking would, so a refusal from either counts.
  ExpectRefusal(c, [&] {
    const Vorlane::SecureBytes contents = EncryptionEngine::Decrypt(image, std::u16string_view(u"pw"), c.digest);
    Program::LoadVaultPlaintext(contents.view());
  });
  ExpectStateKept();
}

INSTANTIATE_TEST_SUITE_P(Checks, DamagedVaultTest, ::testing::ValuesIn(kFileCases),
                         [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

class DamagedContentsTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedContentsTest, AreRefusedByTheReaderWithTheirMessageAndKind) {
  const DamageCase& c = GetParam();
  const Bytes contents = c.image();
  // The contents go straight to the reader with no decryption and no fixture state; the result is
  // discarded because only the refusal matters.
  ExpectRefusal(c, [&] { (void)Program::ReadVaultContents(contents, u"/vaults/work.vault"); });
}

INSTANTIATE_TEST_SUITE_P(Checks, DamagedContentsTest, ::testing::ValuesIn(kContentsCases),
                         [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

// Loading contents damaged early or late changes nothing: the reader finds
// the fault before the state is touched.
TEST_F(DamagedVaultStateTest, DamagedContentsChangeNothing) {
  for (const char* name : {"Schema0", "TrailingByte"}) {
    SCOPED_TRACE(name);
    // Looks the cases up by name; the ASSERT stops the loop if a name no longer matches a table
    // entry.
    const auto c = std::find_if(std::begin(kContentsCases), std::end(kContentsCases),
                                [&](const DamageCase& each) { return std::string(each.name) == name; });
    ASSERT_NE(c, std::end(kContentsCases));
    const Bytes contents = c->image();
    // LoadVaultPlaintext takes the contents directly, skipping decryption.
    ExpectRefusal(*c, [&] { Program::LoadVaultPlaintext(contents); });
    ExpectStateKept();
  }
}

TEST(DamagedVaultTest, WrongPasswordIsATagMismatch) {
  // A wrong password derives another key, so it fails as a tag mismatch would, with the same error
  // type and no separate wrong-password error.
  const Vorlane::SecureBytes image = VaultTest::MakeVaultImage(Build({}), u"right");
  EXPECT_THROW(EncryptionEngine::Decrypt(image.view(), std::u16string_view(u"wrong"), {}),
               Vorlane::CryptographicError);
}

}  // namespace
