// Our Argon2id against RFC 9106's vector and against the reference library
// over a range of costs, with each compression kernel.
#include "crypto/Argon2id.h"

#include <argon2.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "kit/Seams.h"
#include "crypto/Argon2Block.h"

namespace {

using Vorlane::Argon2Kernel;

std::vector<std::uint8_t> Derive(const Vorlane::Argon2idParameters& parameters, std::size_t tagLength) {
  std::vector<std::uint8_t> tag(tagLength);
  EXPECT_EQ(Vorlane::Argon2id(parameters, tag), Vorlane::Argon2Status::Ok);
  return tag;
}

class Argon2idTest : public ::testing::TestWithParam<Argon2Kernel> {
 protected:
  Vorlane::ScopedArgon2Kernel kernel_{GetParam()};
};

TEST_P(Argon2idTest, RfcVectorWithSecretAndAssociatedData) {
  const std::vector<std::uint8_t> password(32, 0x01);
  const std::vector<std::uint8_t> salt(16, 0x02);
  const std::vector<std::uint8_t> secret(8, 0x03);
  const std::vector<std::uint8_t> associatedData(12, 0x04);
  const std::vector<std::uint8_t> expected = {0x0d, 0x64, 0x0d, 0xf5, 0x8d, 0x78, 0x76, 0x6c, 0x08, 0xc0, 0x37,
                                              0xa3, 0x4a, 0x8b, 0x53, 0xc9, 0xd0, 0x1e, 0xf0, 0x45, 0x2d, 0x75,
                                              0xb6, 0x5e, 0xb5, 0x25, 0x20, 0xe9, 0x6b, 0x01, 0xe6, 0x59};
  EXPECT_EQ(Derive({password, salt, secret, associatedData, 32, 3, 4}, 32), expected);
}

TEST_P(Argon2idTest, AgreesWithTheReferenceLibrary) {
  struct Case {
    std::uint32_t MemoryKiB;
    std::uint32_t Passes;
    std::uint32_t Lanes;
    std::size_t PasswordBytes;
    std::size_t TagBytes;
  };
  // Memory from the least a lane count allows to a few MiB, sizes that are
  // and are not whole segments in every lane, every pass count the
  // derivation's switch from independent to dependent addressing can
  // trip on, and tags short, long and just past one digest.
  const Case cases[] = {
      {8, 1, 1, 0, 32},       {9, 2, 1, 1, 32},         {16, 3, 2, 16, 4},      {24, 1, 3, 28, 32},
      {37, 4, 3, 5, 64},      {32, 2, 4, 200, 65},      {1000, 3, 4, 32, 32},   {1031, 1, 8, 12, 100},
      {64, 2, 8, 300, 32},    {128, 1, 16, 7, 32},      {4099, 2, 16, 9, 32},   {4096, 4, 2, 24, 32},
      {3 * 1024 + 17, 1, 1, 28, 32}, {2048 + 5, 2, 5, 1000, 48},
  };
  std::mt19937 random(20261214);
  for (const Case& c : cases) {
    std::vector<std::uint8_t> password(c.PasswordBytes);
    std::vector<std::uint8_t> salt(16 + c.Lanes);
    for (auto& b : password) b = static_cast<std::uint8_t>(random());
    for (auto& b : salt) b = static_cast<std::uint8_t>(random());
    std::vector<std::uint8_t> expected(c.TagBytes);
    ASSERT_EQ(argon2id_hash_raw(c.Passes, c.MemoryKiB, c.Lanes, password.data(), password.size(), salt.data(),
                                salt.size(), expected.data(), expected.size()),
              ARGON2_OK);
    EXPECT_EQ(Derive({password, salt, {}, {}, c.MemoryKiB, c.Passes, c.Lanes}, c.TagBytes), expected)
        << "m=" << c.MemoryKiB << " t=" << c.Passes << " p=" << c.Lanes << " password " << c.PasswordBytes
        << " bytes, tag " << c.TagBytes;
  }
}

TEST_P(Argon2idTest, TheSeamPicksTheKernel) {
  const Vorlane::Argon2Compress selected = Vorlane::SelectedArgon2Compress();
  if (GetParam() == Argon2Kernel::Portable) {
    EXPECT_EQ(selected, &Vorlane::Argon2CompressPortable);
  } else {
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx2")) {
      EXPECT_EQ(selected, &Vorlane::Argon2CompressAvx2);
    }
#endif
  }
}

INSTANTIATE_TEST_SUITE_P(Kernels, Argon2idTest, ::testing::Values(Argon2Kernel::Fastest, Argon2Kernel::Portable),
                         [](const auto& info) {
                           return info.param == Argon2Kernel::Portable ? std::string("Portable")
                                                                       : std::string("Fastest");
                         });

}  // namespace
