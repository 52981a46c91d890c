/*
 * Checks Totp::Generate against the RFC 6238 and RFC 4226 vectors and the edge cases of its
 * arithmetic: code length and padding, algorithm fallback, how a time becomes a counter, and the
 * order of its argument checks. Each call passes the secret, a time in seconds or a time_point,
 * the digit count, the period and the algorithm, and the counter is time divided by period.
 */
#include "totp/Totp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Errors.h"
#include "platform/Utf16.h"

namespace {

std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// The digit string repeated to 20, 32 and 64 bytes, the seed lengths the RFC 6238 vectors pair
// with SHA-1, SHA-256 and SHA-512.
const std::vector<std::uint8_t> kSeed20 = Bytes("12345678901234567890");
const std::vector<std::uint8_t> kSeed32 = Bytes("12345678901234567890123456789012");
const std::vector<std::uint8_t> kSeed64 = Bytes("1234567890123456789012345678901234567890123456789012345678901234");

struct Rfc6238Case {
  std::int64_t time;
  const char* sha1;
  const char* sha256;
  const char* sha512;
};

// Eight digits and a 30-second period, so time 59 is counter 1 and 1111111109 is counter 37037036.
TEST(TotpTest, Rfc6238AppendixB) {
  const Rfc6238Case cases[] = {
      {59, "94287082", "46119246", "90693936"},
      {1111111109, "07081804", "68084774", "25091201"},
      {1111111111, "14050471", "67062674", "99943326"},
      {1234567890, "89005924", "91819424", "93441116"},
      {2000000000, "69279037", "90698825", "38618901"},
      {20000000000, "65353130", "77737706", "47863826"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.time);
    EXPECT_EQ(Totp::Generate(kSeed20, c.time, 8, 30, Program::TotpAlgorithm::Sha1), Vorlane::Utf8ToUtf16(c.sha1));
    EXPECT_EQ(Totp::Generate(kSeed32, c.time, 8, 30, Program::TotpAlgorithm::Sha256), Vorlane::Utf8ToUtf16(c.sha256));
    EXPECT_EQ(Totp::Generate(kSeed64, c.time, 8, 30, Program::TotpAlgorithm::Sha512), Vorlane::Utf8ToUtf16(c.sha512));
  }
}

TEST(TotpTest, Rfc4226AppendixDWithOneSecondPeriod) {
  const char* expected[] = {"755224", "287082", "359152", "969429", "338314",
                            "254676", "287922", "162583", "399871", "520489"};
  // A one-second period makes the counter equal t, so these are plain HOTP codes for counters 0 to
  // 9.
  for (int t = 0; t < 10; ++t)
    EXPECT_EQ(Totp::Generate(kSeed20, t, 6, 1, Program::TotpAlgorithm::Sha1), Vorlane::Utf8ToUtf16(expected[t])) << t;
}

// The truncated value is below 2^31, so the 10^10 modulus keeps all of it; its last six digits,
// 755224, are the six-digit code for counter 0.
TEST(TotpTest, TenDigitCodeIsTheWholeTruncatedValue) {
  // HOTP counter 0 of RFC 4226 has the truncated value 1284755224.
  EXPECT_EQ(Totp::Generate(kSeed20, 0, 10, 30, Program::TotpAlgorithm::Sha1), u"1284755224");
  // counter 1: 1094287082
  EXPECT_EQ(Totp::Generate(kSeed20, 59, 10, 30, Program::TotpAlgorithm::Sha1), u"1094287082");
}

TEST(TotpTest, LeadingZerosAreKept) {
  // The value mod 10^8 is 7081804, padded with one zero to eight digits; at seven digits the same
  // number fills the field.
  EXPECT_EQ(Totp::Generate(kSeed20, 1111111109, 8, 30, Program::TotpAlgorithm::Sha1), u"07081804");
  EXPECT_EQ(Totp::Generate(kSeed20, 1111111109, 7, 30, Program::TotpAlgorithm::Sha1), u"7081804");
}

TEST(TotpTest, UnknownAlgorithmNumbersUseSha1) {
  const auto sha1 = Totp::Generate(kSeed20, 59, 8, 30, Program::TotpAlgorithm::Sha1);
  // Neither 3 nor -1 names an algorithm here, and both give the SHA-1 code.
  EXPECT_EQ(Totp::Generate(kSeed20, 59, 8, 30, static_cast<Program::TotpAlgorithm>(3)), sha1);
  EXPECT_EQ(Totp::Generate(kSeed20, 59, 8, 30, static_cast<Program::TotpAlgorithm>(-1)), sha1);
}

TEST(TotpTest, CounterTruncatesTowardZeroBeforeTheEpoch) {
  // -1 / 30 truncates to counter 0, the same as instant 0.
  EXPECT_EQ(Totp::Generate(kSeed20, -1, 6, 30, Program::TotpAlgorithm::Sha1), u"755224");
  // -29 / 30 is 0 as well, since C++ division truncates toward zero; the counter becomes -1 only
  // at -30.
  EXPECT_EQ(Totp::Generate(kSeed20, -29, 6, 30, Program::TotpAlgorithm::Sha1), u"755224");
}

TEST(TotpTest, CodeChangesAtPeriodBoundariesFromTheEpoch) {
  EXPECT_EQ(Totp::Generate(kSeed20, 30, 6, 30, Program::TotpAlgorithm::Sha1), Totp::Generate(kSeed20, 59, 6, 30, Program::TotpAlgorithm::Sha1));
  EXPECT_NE(Totp::Generate(kSeed20, 59, 6, 30, Program::TotpAlgorithm::Sha1), Totp::Generate(kSeed20, 60, 6, 30, Program::TotpAlgorithm::Sha1));
}

TEST(TotpTest, TimePointIsRoundedDownToTheSecond) {
  // 59999 ms taken down to 59 s is counter 1, the 59-second SHA-1 vector.
  const auto instant = std::chrono::system_clock::time_point(std::chrono::milliseconds(59999));
  EXPECT_EQ(Totp::Generate(kSeed20, instant, 8, 30, Program::TotpAlgorithm::Sha1), u"94287082");
}

TEST(TotpTest, ArgumentErrorsInOrderWithParameterNames) {
  const std::vector<std::uint8_t> empty;
  struct Case {
    const std::vector<std::uint8_t>* secret;
    int digits;
    int period;
    std::u16string param;
    std::u16string message;
  };
  // Cases are wrong in several ways at once to show which check wins: the empty secret is reported
  // before digits 5 and period 0, and digits 5 before period 0.
  const Case cases[] = {
      {&empty, 5, 0, u"secret", u"TOTP secret cannot be empty. (Parameter 'secret')"},
      {&kSeed20, 5, 0, u"digits", u""},
      {&kSeed20, 11, 30, u"digits", u""},
      {&kSeed20, 6, 0, u"periodSeconds", u""},
      {&kSeed20, 6, -30, u"periodSeconds", u""},
  };
  for (const auto& c : cases) {
    try {
      Totp::Generate(*c.secret, 0, c.digits, c.period, Program::TotpAlgorithm::Sha1);
      FAIL() << "no error";
    } catch (const Vorlane::ArgumentError& e) {
      EXPECT_EQ(e.ParamName(), c.param);
      if (!c.message.empty()) {
        EXPECT_EQ(e.Message(), c.message);
      }
      // The secret error is a plain ArgumentError; range errors are its ArgumentOutOfRangeError
      // subtype, caught by the same handler and told apart by dynamic_cast.
      const bool outOfRange = dynamic_cast<const Vorlane::ArgumentOutOfRangeError*>(&e) != nullptr;
      EXPECT_EQ(outOfRange, c.param != u"secret");
    }
  }
}

TEST(TotpTest, Pow10) {
  // A negative exponent gives 1, and 10^10 needs 64 bits.
  EXPECT_EQ(Totp::Pow10(-3), 1);
  EXPECT_EQ(Totp::Pow10(0), 1);
  EXPECT_EQ(Totp::Pow10(6), 1000000);
  EXPECT_EQ(Totp::Pow10(10), 10000000000LL);
}

}  // namespace
