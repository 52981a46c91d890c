// Codes from a key prepared once must equal codes from OpenSSL's one-shot
// HMAC for every key length (shorter than, equal to and longer than each
// hash's block) and every algorithm; a wiped key must not outlive the wipe.
#include "totp/TotpPreparedKey.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>
#include <string>
#include <vector>

#include "platform/Errors.h"
#include "totp/TotpEntry.h"
#include "vault/AppState.h"

namespace {

// RFC 4226's dynamic truncation over OpenSSL's one-shot HMAC.
std::u16string OneShotCode(const std::vector<std::uint8_t>& key, const EVP_MD* md, std::int64_t counter, int digits) {
  std::array<std::uint8_t, 8> message{};
  for (int i = 0; i < 8; ++i) message[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(counter >> (8 * (7 - i)));
  std::array<std::uint8_t, EVP_MAX_MD_SIZE> mac{};
  unsigned int length = 0;
  HMAC(md, key.data(), static_cast<int>(key.size()), message.data(), message.size(), mac.data(), &length);
  const std::size_t offset = mac[length - 1] & 0x0Fu;
  std::uint64_t value = (static_cast<std::uint64_t>(mac[offset] & 0x7Fu) << 24) | (mac[offset + 1] << 16) |
                        (mac[offset + 2] << 8) | mac[offset + 3];
  std::uint64_t modulus = 1;
  for (int i = 0; i < digits; ++i) modulus *= 10;
  std::u16string code = std::u16string(static_cast<std::size_t>(digits), u'0');
  value %= modulus;
  for (std::size_t i = code.size(); i > 0; --i, value /= 10) code[i - 1] = static_cast<char16_t>(u'0' + value % 10);
  return code;
}

TEST(TotpPreparedKeyTest, CodesEqualOneShotHmacForEveryKeyLengthAndAlgorithm) {
  const struct {
    Program::TotpAlgorithm algorithm;
    const EVP_MD* md;
  } hashes[] = {{Program::TotpAlgorithm::Sha1, EVP_sha1()}, {Program::TotpAlgorithm::Sha256, EVP_sha256()},
                {Program::TotpAlgorithm::Sha512, EVP_sha512()}};
  const std::size_t lengths[] = {1, 10, 20, 63, 64, 65, 127, 128, 129, 1024};
  const std::int64_t times[] = {0, 59, 1111111109, 2000000000, 20000000000};
  for (const auto& hash : hashes) {
    for (const std::size_t length : lengths) {
      std::vector<std::uint8_t> key(length);
      for (std::size_t i = 0; i < length; ++i) key[i] = static_cast<std::uint8_t>(i * 37 + length);
      const Totp::PreparedKey prepared(key, hash.algorithm);
      for (const std::int64_t t : times) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(hash.algorithm) << " key " << length << " at " << t);
        EXPECT_EQ(prepared.Code(t, 8, 30), OneShotCode(key, hash.md, t / 30, 8));
        EXPECT_EQ(prepared.Code(t, 10, 60), OneShotCode(key, hash.md, t / 60, 10));
      }
    }
  }
}

TEST(TotpPreparedKeyTest, RefusesWhatGenerateRefuses) {
  EXPECT_THROW(Totp::PreparedKey({}, Program::TotpAlgorithm::Sha1), Vorlane::ArgumentError);
  const std::vector<std::uint8_t> key{1, 2, 3};
  const Totp::PreparedKey prepared(key, Program::TotpAlgorithm::Sha1);
  EXPECT_THROW(prepared.Code(0, 5, 30), Vorlane::ArgumentOutOfRangeError);
  EXPECT_THROW(prepared.Code(0, 11, 30), Vorlane::ArgumentOutOfRangeError);
  EXPECT_THROW(prepared.Code(0, 6, 0), Vorlane::ArgumentOutOfRangeError);
}

TEST(TotpPreparedKeyTest, AWipedKeyMakesNoMoreCodes) {
  const std::vector<std::uint8_t> key{1, 2, 3};
  Totp::PreparedKey prepared(key, Program::TotpAlgorithm::Sha1);
  prepared.Wipe();
  EXPECT_TRUE(prepared.Wiped());
  EXPECT_THROW(prepared.Code(0, 6, 30), Vorlane::CryptographicError);
}

// The entries' prepared keys go with their secrets: a copy kept elsewhere
// makes no code of the old secret once the vault's entries are cleared.
TEST(TotpPreparedKeyTest, ClearingTheEntriesWipesTheirPreparedKeys) {
  Program::s_entries = {Program::TotpEntry(u"Mail", u"", u"", Program::MakeSecret(Vorlane::SecureBytes{1, 2, 3, 4, 5}), 6, 30,
                                  Program::TotpAlgorithm::Sha1, u"")};
  const std::u16string before = Program::s_entries[0].Code(59);
  const Program::TotpEntry copy = Program::s_entries[0];  // shares the secret and the prepared key
  EXPECT_EQ(copy.Code(59), before);
  Program::ClearEntriesSecurely();
  EXPECT_EQ(copy.Code(59), OneShotCode({0, 0, 0, 0, 0}, EVP_sha1(), 1, 6));
}

}  // namespace
