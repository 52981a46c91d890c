/*
 * Checks the scrypt derivation and its building blocks. Salsa20/8, BlockMix and ROMix are run
 * against the RFC 7914 vectors, and the full function against RFC vectors and against OpenSSL's
 * EVP_PBE_scrypt on seeded random parameters. Refused arguments are checked by the parameter name
 * they report. A scoped observer sees each ROMix table as it is given back, and a stack probe
 * counts key copies left after the derivation returns.
 */
#include "crypto/Scrypt.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "aegis/TextCodecs.h"
#include "kit/Seams.h"
#include "platform/Errors.h"
#include "crypto/StackScrub.h"
#include "support/StackProbe.h"

namespace {

// Views the characters without any terminator, so "NaCl" is four bytes.
std::span<const std::uint8_t> Bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// HexEncode yields UTF-16; its digits are ASCII, so each unit narrows to one char.
std::string Hex(const Vorlane::SecureBytes& bytes) {
  const std::u16string hex = Program::HexEncode(bytes.view());
  return std::string(hex.begin(), hex.end());
}

// RFC 7914 section 12, second and third vectors.
TEST(ScryptTest, Rfc7914Vectors) {
  EXPECT_EQ(Hex(Vorlane::Scrypt(Bytes("password"), Bytes("NaCl"), 1024, 8, 16, 64)),
            "fdbabe1c9d3472007856e7190d01e9fe7c6ad7cbc8237830e77376634b373162"
            "2eaf30d92e22a3886ff109279d9830dac727afb94a83ee6d8360cbdfa2cc0640");
  EXPECT_EQ(Hex(Vorlane::Scrypt(Bytes("pleaseletmein"), Bytes("SodiumChloride"), 16384, 8, 1, 64)),
            "7023bdcb3afd7348461c06cd81fd38ebfda8fbba904f8e3ea9b543f6545da1f2"
            "d5432955613f0fcf62d49705242a9af9e61e85dc0d651e40dfcf017b45575887");
}

// The final PBKDF2 runs in OpenSSL, whose frames and registers hold the
// key on its way out.
__attribute__((noinline)) int KeyCopiesLeftOnTheStack() {
  // The key stays alive while the stack is searched, which gives the probe the bytes to look for;
  // noinline keeps this frame apart from the test body's.
  const Vorlane::SecureBytes key = Vorlane::Scrypt(Bytes("password"), Bytes("salt"), 1024, 8, 1, 32);
  return TestSupport::StackCopiesBelowCaller(key.view(), Vorlane::kStackScrubBytes);
}

TEST(ScryptTest, LeavesNoCopyOfTheKeyOnTheStack) { EXPECT_EQ(KeyCopiesLeftOnTheStack(), 0); }

// Every ROMix table seen just before it goes back to the system.
std::vector<std::size_t> g_tableBytes;
bool g_everyTableZero = true;

void LookAtTable(const std::uint8_t* table, std::size_t bytes) {
  g_tableBytes.push_back(bytes);
  g_everyTableZero = g_everyTableZero && std::all_of(table, table + bytes, [](std::uint8_t b) { return b == 0; });
}

// The table holds password-derived blocks: it lives in a key arena (locked
// where the process may lock memory) and is zeroed before it is unmapped.
// One derivation fills one table for all its blocks of p; refused
// arguments map none.
TEST(ScryptTest, OneTablePerDerivationZeroedBeforeItIsGivenBack) {
  g_tableBytes.clear();
  g_everyTableZero = true;
  {
    const Vorlane::ScopedKeyArenaObserver observer(&LookAtTable);
    (void)Vorlane::Scrypt(Bytes("password"), Bytes("salt"), 1024, 8, 2, 32);
    (void)Vorlane::Scrypt(Bytes("password"), Bytes("salt"), 2, 1, 16, 32);
    // N = 1000 is not a power of two, so this call is refused and, as the size list below shows,
    // maps no table.
    EXPECT_THROW(Vorlane::Scrypt(Bytes("p"), Bytes("s"), 1000, 8, 1, 32), Vorlane::ArgumentOutOfRangeError);
  }
  // A table is 128 * r * N bytes: 128 * 8 * 1024 = 1048576 for the first call and 128 * 1 * 2 =
  // 256 for the second. Each call gives one entry, although p is 2 and 16.
  EXPECT_EQ(g_tableBytes, (std::vector<std::size_t>{1024 * 128 * 8, 2 * 128}));
  EXPECT_TRUE(g_everyTableZero);
}

// RFC 7914 section 8.
TEST(ScryptTest, Salsa208Vector) {
  Vorlane::SecureBytes block = Program::ParseHex(
      u"7e879a214f3ec9867ca940e641718f26baee555b8c61c1b50df846116dcd3b1d"
      u"ee24f319df9b3d8514121e4b5ac5aa3276021d2909c74829edebc68db8b8c25e",
      64, u"input");
  // Salsa20/8 works in place on exactly one 64-byte block.
  Vorlane::Salsa208(std::span<std::uint8_t, 64>(block.data(), 64));
  EXPECT_EQ(Hex(block),
            "a41f859c6608cc993b81cacb020cef05044b2181a2fd337dfd7b1c6396682f29"
            "b4393168e3c9e6bcfe6bc5b7a06d96bae424cc102c91745c24ad673dc7618f81");
}

// RFC 7914 sections 9 and 10: one input block (r = 1) through BlockMix, and
// through ROMix with N = 16.
constexpr char16_t kMixInput[] =
    u"f7ce0b653d2d72a4108cf5abe912ffdd777616dbbb27a70e8204f3ae2d0f6fad"
    u"89f68f4811d1e87bcc3bd7400a9ffd29094f0184639574f39ae5a1315217bcd7"
    u"894991447213bb226c25b54da86370fbcd984380374666bb8ffcb5bf40c254b0"
    u"67d27c51ce4ad5fed829c90b505a571b7f4d1cad6a523cda770e67bceaaf7e89";

TEST(ScryptTest, BlockMixVector) {
  Vorlane::SecureBytes block = Program::ParseHex(kMixInput, 128, u"input");
  // With r = 1, BlockMix takes 2 * 64 * r = 128 bytes, the size parsed above, and rewrites them in
  // place.
  Vorlane::ScryptBlockMix(std::span<std::uint8_t>(block.data(), block.size()), 1);
  EXPECT_EQ(Hex(block),
            "a41f859c6608cc993b81cacb020cef05044b2181a2fd337dfd7b1c6396682f29"
            "b4393168e3c9e6bcfe6bc5b7a06d96bae424cc102c91745c24ad673dc7618f81"
            "20edc975323881a80540f64c162dcd3c21077cfe5f8d5fe2b1a4168f953678b7"
            "7d3b3d803b60e4ab920996e59b4d53b65d2a225877d5edf5842cb9f14eefe425");
}

TEST(ScryptTest, RomixVector) {
  Vorlane::SecureBytes block = Program::ParseHex(kMixInput, 128, u"input");
  // Mixes the same 128-byte block in place with N = 16 and r = 1.
  Vorlane::ScryptRomix(std::span<std::uint8_t>(block.data(), block.size()), 16, 1);
  EXPECT_EQ(Hex(block),
            "79ccc193629debca047f0b70604bf6b62ce3dd4a9626e355fafc6198e6ea2b46"
            "d58413673b99b029d665c357601fb426a0b2f4bba200ee9f0a43d19b571a9c71"
            "ef1142e65d5a266fddca832ce59faa7cac0b9cf1be2bffca300d01ee387619c4"
            "ae12fd4438f203a0e4e1c47ec314861f4e9087cb33396a6873e8f9d2539a4b8e");
}

// Each refused argument is named; the rest of RFC 7914's range runs.
TEST(ScryptTest, ArgumentsOutOfRangeAreNamed) {
  struct Case {
    std::int32_t n, r, p, length;
    std::u16string expected;
  };
  // n must be a power of two above 1, so 0, 1, 3, -2 and INT32_MIN are refused. With r = 2^20, the
  // bound p <= (2^32 - 1) * 32 / (128 * r) floors to 1023, so p = 1024 is refused; r = 65 with p =
  // 17 is accepted.
  const Case cases[] = {
      {0, 1, 1, 32, u"n"},       {1, 1, 1, 32, u"n"},       {3, 1, 1, 32, u"n"},
      {-2, 1, 1, 32, u"n"},      {INT32_MIN, 1, 1, 32, u"n"}, {2, 0, 1, 32, u"r"},
      {2, -1, 1, 32, u"r"},      {2, 1, 0, 32, u"p"},       {2, 1, -1, 32, u"p"},
      {2, 1 << 20, 1 << 10, 32, u"p"}, {2, 1, 1, 0, u"outputLength"}, {2, 1, 1, -1, u"outputLength"},
      {2, 1, 1, 1, u"runs"},     {2, 65, 17, 32, u"runs"},
  };
  for (const Case& c : cases) {
    // Stays "runs" when no ArgumentOutOfRangeError is thrown, which matches the cases expected to
    // run.
    std::u16string outcome = u"runs";
    try {
      (void)Vorlane::Scrypt(Bytes("p"), Bytes("s"), c.n, c.r, c.p, c.length);
    } catch (const Vorlane::ArgumentOutOfRangeError& error) {
      outcome = error.ParamName();
    }
    EXPECT_EQ(outcome, c.expected) << c.n << " " << c.r << " " << c.p << " " << c.length;
  }
}

// OpenSSL's own scrypt as an independent implementation.
TEST(ScryptTest, MatchesOpenSslOnRandomSmallParameters) {
  // A fixed seed makes the twelve rounds draw the same parameters on every run, so any failure
  // repeats.
  std::mt19937 random(20240611);
  for (int round = 0; round < 12; ++round) {
    // N ranges over 2 to 1024, r over 1 to 9, p over 1 to 3 and the length over 1 to 80 bytes;
    // password and salt may be empty.
    const auto n = std::int32_t{1} << std::uniform_int_distribution<int>(1, 10)(random);
    const auto r = std::uniform_int_distribution<std::int32_t>(1, 9)(random);
    const auto p = std::uniform_int_distribution<std::int32_t>(1, 3)(random);
    const auto length = std::uniform_int_distribution<std::int32_t>(1, 80)(random);
    std::vector<std::uint8_t> password(std::uniform_int_distribution<std::size_t>(0, 40)(random));
    std::vector<std::uint8_t> salt(std::uniform_int_distribution<std::size_t>(0, 40)(random));
    // Each draw is cut to its low byte.
    for (auto& b : password) b = static_cast<std::uint8_t>(random());
    for (auto& b : salt) b = static_cast<std::uint8_t>(random());
    SCOPED_TRACE(testing::Message() << "N=" << n << " r=" << r << " p=" << p << " len=" << length);

    std::vector<std::uint8_t> expected(static_cast<std::size_t>(length));
    // EVP_PBE_scrypt returns 1 on success; its 64 MiB memory cap is well above the largest table
    // drawn here, 128 * 9 * 1024 = 1179648 bytes.
    ASSERT_EQ(EVP_PBE_scrypt(reinterpret_cast<const char*>(password.data()), password.size(), salt.data(),
                             salt.size(), static_cast<std::uint64_t>(n), static_cast<std::uint64_t>(r),
                             static_cast<std::uint64_t>(p), 64 * 1024 * 1024, expected.data(), expected.size()),
              1);
    const Vorlane::SecureBytes actual = Vorlane::Scrypt(password, salt, n, r, p, length);
    EXPECT_EQ(std::vector<std::uint8_t>(actual.begin(), actual.end()), expected);
  }
}

}  // namespace
