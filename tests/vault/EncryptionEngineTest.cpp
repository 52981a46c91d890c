/*
 * Checks the vault encryption engine byte for byte: a file is a 62-byte header (magic, version,
 * flag byte, three little-endian cost words, a 32-byte salt at 18 and a 12-byte nonce at 50)
 * followed by 16 + n bytes of sealed contents. Known-answer tests rebuild the expected file from
 * reference Argon2id and AES-GCM under a counting random source and cheap costs; the other tests
 * pin default costs, fresh randomness, the order of argument and header checks, the keyfile flag
 * and authentication of every byte.
 */
#include "vault/EncryptionEngine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/Seams.h"
#include "platform/Errors.h"
#include "crypto/Random.h"
#include "vault/ReferenceCrypto.h"
#include "vault/VaultTestSupport.h"

namespace {

using EncryptionEngine::Decrypt;
using EncryptionEngine::Encrypt;
using EncryptionEngine::RequiresKeyfile;
using VaultTest::kCheapCosts;

// A view over the text without copying; {} gives an empty password.
std::span<const char16_t> Pw(std::u16string_view text) { return {text.data(), text.size()}; }

std::vector<std::uint8_t> ToVector(const Vorlane::SecureBytes& bytes) { return {bytes.begin(), bytes.end()}; }

std::vector<std::uint8_t> Header(std::uint8_t version, std::uint8_t flags, std::int32_t memory, std::int32_t passes,
                                 std::int32_t lanes) {
  std::vector<std::uint8_t> header = {'V', 'R', 'L', 'N', version};
  // Version 2 headers have no flag byte, so their costs start one byte earlier.
  if (version != 2) header.push_back(flags);
  VaultTest::AppendLe32(header, static_cast<std::uint32_t>(memory));
  VaultTest::AppendLe32(header, static_cast<std::uint32_t>(passes));
  VaultTest::AppendLe32(header, static_cast<std::uint32_t>(lanes));
  // Under CountingSource the engine's 44 random bytes come out as 0 to 43, salt drawn before
  // nonce, so these bytes match its output.
  for (std::uint8_t i = 0; i < 44; ++i) header.push_back(i);  // salt 0..31, nonce 32..43
  return header;
}

template <class Error>
std::u16string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Error& error) {
    return error.Message();
  }
  // A sentinel no expected message equals, so a missing error fails the comparison with a readable
  // value; an error of another type escapes.
  return u"<no error>";
}

TEST(EncryptionEngineTest, KnownAnswerWithoutKeyfile) {
  Vorlane::ScopedRandomSource random(VaultTest::CountingSource());
  // Cheap costs are memory 65536, 1 pass and 4 lanes, as the expected header below records.
  EncryptionEngine::ScopedCostsForTesting cheap(kCheapCosts);
  const std::u16string password = u"p\u00E4ss \xD800word";  // an unpaired surrogate counts as U+FFFD
  const std::vector<std::uint8_t> contents = {'h', 'e', 'l', 'l', 'o'};

  const Vorlane::SecureBytes image = Encrypt(contents, Pw(password), {});

  const std::vector<std::uint8_t> header = Header(3, 0, 65536, 1, 4);
  // The password's UTF-8: the a-umlaut is C3 A4 and the lone surrogate becomes EF BF BD.
  const std::string utf8 = "p\xC3\xA4ss \xEF\xBF\xBDword";
  const std::vector<std::uint8_t> passwordBytes(utf8.begin(), utf8.end());
  // Without a keyfile the Argon2id input is the bare UTF-8 password, with the salt at header
  // offset 18.
  const auto key = VaultTest::ReferenceArgon2id(passwordBytes, std::span(header).subspan(18, 32), 65536, 1, 4);
  std::vector<std::uint8_t> expected = header;
  // The whole 62-byte header goes into the reference sealing with the nonce at offset 50, and its
  // output follows the header.
  const auto sealed = VaultTest::ReferenceAesGcm(key, std::span(header).subspan(50, 12), header, contents);
  expected.insert(expected.end(), sealed.begin(), sealed.end());
  EXPECT_EQ(ToVector(image), expected);

  const Vorlane::SecureBytes opened = Decrypt(image.view(), Pw(password), {});
  EXPECT_EQ(ToVector(opened), contents);
}

TEST(EncryptionEngineTest, KnownAnswerWithKeyfileCountsUtf8BytesInThePrefix) {
  Vorlane::ScopedRandomSource random(VaultTest::CountingSource());
  EncryptionEngine::ScopedCostsForTesting cheap(kCheapCosts);
  std::vector<std::uint8_t> digest(32);
  for (std::size_t i = 0; i < digest.size(); ++i) digest[i] = static_cast<std::uint8_t>(0xA0 + i);

  const Vorlane::SecureBytes image = Encrypt(std::vector<std::uint8_t>{1, 2, 3}, Pw(u"\u00E9"), digest);

  // Length 2 (UTF-8 bytes, not characters), the bytes, then the digest: 38 bytes.
  std::vector<std::uint8_t> input = {2, 0, 0, 0, 0xC3, 0xA9};
  input.insert(input.end(), digest.begin(), digest.end());
  ASSERT_EQ(input.size(), 38u);
  // Flag byte 1 marks the keyfile form.
  const std::vector<std::uint8_t> header = Header(3, 1, 65536, 1, 4);
  const auto key = VaultTest::ReferenceArgon2id(input, std::span(header).subspan(18, 32), 65536, 1, 4);
  std::vector<std::uint8_t> expected = header;
  const auto sealed =
      VaultTest::ReferenceAesGcm(key, std::span(header).subspan(50, 12), header, std::vector<std::uint8_t>{1, 2, 3});
  expected.insert(expected.end(), sealed.begin(), sealed.end());
  EXPECT_EQ(ToVector(image), expected);
  // RequiresKeyfile reads that flag straight from the image.
  EXPECT_TRUE(RequiresKeyfile(image.view()));
}

// Without a costs override the header carries memory 262144, 4 passes and 4 lanes; 7 bytes of
// contents give 78 + 7 = 85 bytes.
TEST(EncryptionEngineTest, DefaultCostsAreWrittenIntoTheHeader) {
  Vorlane::ScopedRandomSource random(VaultTest::CountingSource());
  const std::vector<std::uint8_t> contents(7, 0x55);
  const Vorlane::SecureBytes image = Encrypt(contents, Pw(u"pw"), {});
  ASSERT_EQ(image.size(), 78u + contents.size());
  const std::vector<std::uint8_t> header(image.begin(), image.begin() + 62);
  EXPECT_EQ(header, Header(3, 0, 262144, 4, 4));
}

// Real randomness here: salt, nonce, the 16 bytes at 62 and the 3 bytes of contents must all
// differ between two encryptions of the same input, and both must still open.
TEST(EncryptionEngineTest, EveryEncryptionDrawsNewSaltAndNonce) {
  EncryptionEngine::ScopedCostsForTesting cheap(kCheapCosts);
  const std::vector<std::uint8_t> contents = {9, 8, 7};
  const Vorlane::SecureBytes a = Encrypt(contents, Pw(u"pw"), {});
  const Vorlane::SecureBytes b = Encrypt(contents, Pw(u"pw"), {});
  for (auto [offset, length] : {std::pair{18, 32}, {50, 12}, {62, 16}, {78, 3}})
    EXPECT_FALSE(std::equal(a.begin() + offset, a.begin() + offset + length, b.begin() + offset)) << offset;
  EXPECT_EQ(ToVector(Decrypt(a.view(), Pw(u"pw"), {})), contents);
  EXPECT_EQ(ToVector(Decrypt(b.view(), Pw(u"pw"), {})), contents);
}

// With nothing to seal, 62 header bytes and 16 sealed bytes make 78, the smallest version 3 file.
TEST(EncryptionEngineTest, EmptyContentsGiveA78ByteFile) {
  EncryptionEngine::ScopedCostsForTesting cheap(kCheapCosts);
  const Vorlane::SecureBytes image = Encrypt({}, Pw(u"pw"), {});
  EXPECT_EQ(image.size(), 78u);
  // Flag byte 0: no keyfile digest was given.
  EXPECT_EQ(image[5], 0);
  EXPECT_FALSE(RequiresKeyfile(image.view()));
  EXPECT_TRUE(Decrypt(image.view(), Pw(u"pw"), {}).empty());
}

// An empty password is reported ahead of the 16-byte digest, and Decrypt likewise reports it ahead
// of a 3-byte image.
TEST(EncryptionEngineTest, EncryptRefusesThePasswordBeforeTheDigest) {
  const std::vector<std::uint8_t> shortDigest(16, 1);
  EXPECT_EQ(MessageOf<Vorlane::ArgumentError>([&] { Encrypt({}, {}, shortDigest); }),
            u"Password cannot be empty. (Parameter 'password')");
  EXPECT_EQ(MessageOf<Vorlane::ArgumentError>([&] { Encrypt({}, Pw(u"pw"), shortDigest); }),
            u"Keyfile hash must be 256 bits. (Parameter 'keyfileHash')");
  EXPECT_EQ(MessageOf<Vorlane::ArgumentError>([&] { Decrypt(std::vector<std::uint8_t>(3), {}, {}); }),
            u"Password cannot be empty. (Parameter 'password')");
}

TEST(EncryptionEngineTest, KeyfileDigestDecidesExactlyWhenFlagged) {
  EncryptionEngine::ScopedCostsForTesting cheap(kCheapCosts);
  const std::vector<std::uint8_t> digest(32, 7);
  const std::vector<std::uint8_t> otherDigest(32, 8);
  const std::vector<std::uint8_t> contents = {1};
  const Vorlane::SecureBytes flagged = Encrypt(contents, Pw(u"pw"), digest);
  const Vorlane::SecureBytes plain = Encrypt(contents, Pw(u"pw"), {});
  EXPECT_EQ(flagged[5], 1);

  EXPECT_EQ(ToVector(Decrypt(flagged.view(), Pw(u"pw"), digest)), contents);
  // Only a left-out digest has its own message; a wrong digest or a password differing only in
  // case fails with a CryptographicError whose message is not checked.
  EXPECT_EQ(MessageOf<Vorlane::CryptographicError>([&] { Decrypt(flagged.view(), Pw(u"pw"), {}); }),
            u"This vault requires a keyfile.");
  EXPECT_THROW(Decrypt(flagged.view(), Pw(u"pw"), otherDigest), Vorlane::CryptographicError);
  EXPECT_THROW(Decrypt(flagged.view(), Pw(u"pW"), digest), Vorlane::CryptographicError);
  // A digest offered to a vault that needs none is ignored.
  EXPECT_EQ(ToVector(Decrypt(plain.view(), Pw(u"pw"), otherDigest)), contents);
}

TEST(EncryptionEngineTest, RequiresKeyfileChecksInOrder) {
  auto image = [](std::vector<std::uint8_t> head, std::size_t size) {
    head.resize(size, 0);
    return head;
  };
  const std::vector<std::uint8_t> v3 = {'V', 'R', 'L', 'N', 3};
  // Here the magic is checked before the length, so 76 bytes of wrong magic read as an invalid
  // vault. Version 2 answers false from five bytes, having no flag byte; version 3 needs 78 bytes
  // before its flags are read, and any bit other than bit 0 is refused even beside it.
  struct Case {
    const char* name;
    std::vector<std::uint8_t> image;
    std::u16string message;  // empty: answers false
  } cases[] = {
      {"four bytes", {'V', 'R', 'L', 'N'}, u"Invalid Vorlane vault."},
      {"other magic", image({'V', 'R', 'L', 'X', 3}, 76), u"Invalid Vorlane vault."},
      {"version 2, too short to decrypt", {'V', 'R', 'L', 'N', 2}, u""},
      {"version 1", image({'V', 'R', 'L', 'N', 1}, 100), u"Unsupported vault version: 1."},
      {"version 4", image({'V', 'R', 'L', 'N', 4}, 100), u"Unsupported vault version: 4."},
      {"version 3 under 78 bytes", image(v3, 76), u"Encrypted data is invalid."},
      {"flag bit 1", image({'V', 'R', 'L', 'N', 3, 0x02}, 78), u"Vault uses unsupported encryption flags."},
      {"flag bit 7 with bit 0", image({'V', 'R', 'L', 'N', 3, 0x81}, 78),
       u"Vault uses unsupported encryption flags."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.message.empty())
      EXPECT_FALSE(RequiresKeyfile(c.image));
    else
      EXPECT_EQ(MessageOf<Vorlane::CryptographicError>([&] { RequiresKeyfile(c.image); }), c.message);
  }
}

TEST(EncryptionEngineTest, CostNumbersAreCheckedInOrder) {
  struct Case {
    std::int32_t memory, passes, lanes;
    std::u16string message;
  } cases[] = {
      {65535, 1, 1, u"Invalid Argon2 memory parameter."},
      {1048577, 1, 1, u"Invalid Argon2 memory parameter."},
      {-65536, 1, 1, u"Invalid Argon2 memory parameter."},
      {65536, 0, 1, u"Invalid Argon2 iteration parameter."},
      {65536, 13, 1, u"Invalid Argon2 iteration parameter."},
      {65536, 1, 0, u"Invalid Argon2 parallelism parameter."},
      {65536, 1, 17, u"Invalid Argon2 parallelism parameter."},
      {65536, 1, -1, u"Invalid Argon2 parallelism parameter."},
      {0, 0, 0, u"Invalid Argon2 memory parameter."},
      {65536, 0, 0, u"Invalid Argon2 iteration parameter."},
  };
  for (const Case& c : cases) {
    // Both versions read the same cost words, checked memory first, then passes, then lanes; the
    // valid ranges are memory 65536 to 1048576, passes 1 to 12 and lanes 1 to 16, the bounds the
    // two calls at the end accept.
    for (std::uint8_t version : {2, 3}) {
      std::vector<std::uint8_t> image = Header(version, 0, c.memory, c.passes, c.lanes);
      // 20 zero bytes lift both versions (81 and 82 bytes) past the length check, so the cost
      // check is what refuses.
      image.resize(image.size() + 20, 0);
      EXPECT_EQ(MessageOf<Vorlane::CryptographicError>([&] { Decrypt(image, Pw(u"pw"), {}); }), c.message)
          << c.memory << " " << c.passes << " " << c.lanes << " v" << int{version};
    }
  }
  EXPECT_NO_THROW(EncryptionEngine::ValidateArgon2Parameters(1048576, 12, 16));
  EXPECT_NO_THROW(EncryptionEngine::ValidateArgon2Parameters(65536, 1, 1));
}

TEST(EncryptionEngineTest, AnyChangedByteFailsAuthentication) {
  EncryptionEngine::ScopedCostsForTesting cheap(kCheapCosts);
  const Vorlane::SecureBytes image = Encrypt(std::vector<std::uint8_t>{1, 2, 3, 4}, Pw(u"pw"), {});
  // Magic, version and flags are covered by the header checks; every other
  // region is covered by the tag. One byte of each region keeps this fast.
  for (std::size_t offset : {6u, 10u, 14u, 18u, 49u, 50u, 61u, 62u, 77u, 78u, 81u}) {
    // Other flips stay valid as well: memory 65536 at offset 6 becomes 65537 and lanes 4 at offset
    // 14 become 5, so only authentication can catch them.
    std::vector<std::uint8_t> damaged(image.begin(), image.end());
    damaged[offset] ^= (offset == 10 ? 0x03 : 0x01);  // iterations 1 -> 2, still accepted
    EXPECT_THROW(Decrypt(damaged, Pw(u"pw"), {}), Vorlane::CryptographicError) << offset;
  }
}

TEST(EncryptionEngineTest, DeriveKeyWithoutDigestIsThePlainForm) {
  const std::vector<std::uint8_t> salt(32, 3);
  // An empty digest selects the form without the length prefix, equal to the legacy derivation and
  // to Argon2id over the bare UTF-8.
  const Vorlane::SecureBytes plain = EncryptionEngine::DeriveKey(Pw(u"pw"), {}, salt, 65536, 1, 4);
  const Vorlane::SecureBytes legacy = EncryptionEngine::DeriveLegacyKey(Pw(u"pw"), salt, 65536, 1, 4);
  const std::vector<std::uint8_t> pw = {'p', 'w'};
  EXPECT_EQ(ToVector(plain), VaultTest::ReferenceArgon2id(pw, salt, 65536, 1, 4));
  EXPECT_EQ(ToVector(legacy), ToVector(plain));
  // DeriveKey checks its costs itself, so 13 passes is refused.
  EXPECT_THROW(EncryptionEngine::DeriveKey(Pw(u"pw"), {}, salt, 65536, 13, 1), Vorlane::CryptographicError);
}

}  // namespace
