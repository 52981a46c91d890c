#include "crypto/AesGcm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Errors.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace AesGcm = Vorlane::AesGcm;

struct SizeCase {
  const char* name;
  std::size_t key;
  std::size_t nonce;
  std::size_t tag;
  std::u16string param;  // the argument named by the refusal
};

// Short and long by one, and empty: libcrypto would read or write by the
// sizes it assumes whatever the spans hold.
const SizeCase kWrongSizes[] = {
    {"short key", 31, 12, 16, u"key"},    {"long key", 33, 12, 16, u"key"},     {"no key", 0, 12, 16, u"key"},
    {"short nonce", 32, 11, 16, u"nonce"}, {"long nonce", 32, 13, 16, u"nonce"}, {"no nonce", 32, 0, 16, u"nonce"},
    {"short tag", 32, 12, 15, u"tag"},    {"long tag", 32, 12, 17, u"tag"},     {"no tag", 32, 12, 0, u"tag"},
};

template <typename Call>
void ExpectRefused(const SizeCase& sizes, Call call) {
  SCOPED_TRACE(sizes.name);
  try {
    call();
    ADD_FAILURE() << "accepted";
  } catch (const Vorlane::ArgumentError& error) {
    EXPECT_EQ(error.ParamName(), sizes.param);
  }
}

// Every entry refuses every wrong size before it reads or writes anything:
// the output buffers come back exactly as they went in.
TEST(AesGcmTest, EveryEntryRefusesKeyNonceAndTagOfTheWrongSize) {
  const Bytes message(40, 0x5A);
  for (const SizeCase& sizes : kWrongSizes) {
    const Bytes key(sizes.key, 1);
    const Bytes nonce(sizes.nonce, 2);
    Bytes tag(sizes.tag, 0xEE);
    Bytes out(message.size(), 0xEE);
    ExpectRefused(sizes, [&] { AesGcm::Encrypt(key, nonce, {}, message, out, tag); });
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](std::uint8_t b) { return b == 0xEE; }));
    EXPECT_TRUE(std::all_of(tag.begin(), tag.end(), [](std::uint8_t b) { return b == 0xEE; }));
    ExpectRefused(sizes, [&] { AesGcm::Decrypt(key, nonce, {}, message, tag, out); });
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](std::uint8_t b) { return b == 0xEE; }));
    ExpectRefused(sizes, [&] { (void)AesGcm::Decrypt(key, nonce, message, tag); });
    // The sealing form makes its own tag, so only key and nonce can be wrong.
    if (sizes.param != u"tag") ExpectRefused(sizes, [&] { (void)AesGcm::Encrypt(key, nonce, message); });
  }
}

TEST(AesGcmTest, OutputOfAnotherLengthThanTheInputIsRefused) {
  const Bytes key(32, 1);
  const Bytes nonce(12, 2);
  const Bytes message(40, 3);
  Bytes tag(16);
  Bytes shortOut(39);
  EXPECT_THROW(AesGcm::Encrypt(key, nonce, {}, message, shortOut, tag), Vorlane::ArgumentError);
  EXPECT_THROW(AesGcm::Decrypt(key, nonce, {}, message, tag, shortOut), Vorlane::ArgumentError);
}

// The checks let the right sizes through: a message sealed by one form
// opens with the other, and a changed tag fails authentication.
TEST(AesGcmTest, BothFormsAgreeAtTheRightSizes) {
  const Bytes key(32, 7);
  const Bytes nonce(12, 9);
  const Bytes message = {'s', 'e', 'c', 'r', 'e', 't'};
  const AesGcm::Sealed sealed = AesGcm::Encrypt(key, nonce, message);
  Bytes opened(message.size());
  AesGcm::Decrypt(key, nonce, {}, sealed.ciphertext.view(), sealed.tag.view(), opened);
  EXPECT_EQ(opened, message);

  Bytes tag(sealed.tag.begin(), sealed.tag.end());
  tag[0] ^= 1;
  EXPECT_THROW((void)AesGcm::Decrypt(key, nonce, sealed.ciphertext.view(), tag), Vorlane::CryptographicError);
}

}  // namespace
