// Our Argon2id against RFC 9106's vector and against the reference library
// over a range of costs, with each compression kernel.
#include "crypto/Argon2id.h"

#include <argon2.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kit/Seams.h"
#include "support/AddressSpace.h"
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

// Each bound of RFC 9106 on the costs and lengths, just past it and just
// within it; a refusal leaves the tag untouched.
TEST(Argon2idBoundsTest, RefusesWhatTheRfcRefuses) {
  using Vorlane::Argon2Status;
  // An address range longer than 2^32 - 1 bytes that is never read: the
  // lengths are refused before anything is hashed.
  constexpr std::size_t kTooLong = std::size_t{1} << 32;
  void* reserved = ::mmap(nullptr, kTooLong, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(reserved, MAP_FAILED);
  const std::span<const std::uint8_t> huge(static_cast<const std::uint8_t*>(reserved), kTooLong);
  std::vector<std::uint8_t> hugeTag(4);
  const std::uint8_t salt[16] = {1, 2, 3};
  const std::uint8_t password[4] = {'p', 'a', 's', 's'};

  struct Case {
    const char* What;
    Vorlane::Argon2idParameters Parameters;
    std::size_t TagBytes;
    Argon2Status Expected;
  };
  const Case cases[] = {
      {"tag of 3 bytes", {password, salt, {}, {}, 8, 1, 1}, 3, Argon2Status::OutputTooShort},
      {"tag of 0 bytes", {password, salt, {}, {}, 8, 1, 1}, 0, Argon2Status::OutputTooShort},
      {"tag of 4 bytes", {password, salt, {}, {}, 8, 1, 1}, 4, Argon2Status::Ok},
      {"no pass", {password, salt, {}, {}, 8, 0, 1}, 32, Argon2Status::TimeCostTooSmall},
      {"no lane", {password, salt, {}, {}, 8, 1, 0}, 32, Argon2Status::TooFewLanes},
      {"2^24 lanes", {password, salt, {}, {}, 0xFFFFFFFFu, 1, 1u << 24}, 32, Argon2Status::TooManyLanes},
      {"7 KiB for 1 lane", {password, salt, {}, {}, 7, 1, 1}, 32, Argon2Status::MemoryCostTooSmall},
      {"31 KiB for 4 lanes", {password, salt, {}, {}, 31, 1, 4}, 32, Argon2Status::MemoryCostTooSmall},
      {"no memory", {password, salt, {}, {}, 0, 1, 1}, 32, Argon2Status::MemoryCostTooSmall},
      {"32 KiB for 4 lanes", {password, salt, {}, {}, 32, 1, 4}, 32, Argon2Status::Ok},
      {"empty password and salt", {{}, {}, {}, {}, 8, 1, 1}, 32, Argon2Status::Ok},
      {"password past 2^32 - 1", {huge, salt, {}, {}, 8, 1, 1}, 32, Argon2Status::PasswordTooLong},
      {"salt past 2^32 - 1", {password, huge, {}, {}, 8, 1, 1}, 32, Argon2Status::SaltTooLong},
      {"secret past 2^32 - 1", {password, salt, huge, {}, 8, 1, 1}, 32, Argon2Status::SecretTooLong},
      {"data past 2^32 - 1", {password, salt, {}, huge, 8, 1, 1}, 32, Argon2Status::AssociatedDataTooLong},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> tag(c.TagBytes, 0xEE);
    EXPECT_EQ(Vorlane::Argon2id(c.Parameters, tag), c.Expected) << c.What;
    if (c.Expected != Argon2Status::Ok) {
      EXPECT_EQ(tag, std::vector<std::uint8_t>(c.TagBytes, 0xEE)) << c.What;
      EXPECT_NE(Vorlane::Argon2StatusMessage(c.Expected), "Unknown error code") << c.What;
    }
  }
  // A tag past 2^32 - 1 bytes, over the same unread range.
  const std::span<std::uint8_t> hugeOut(static_cast<std::uint8_t*>(reserved), kTooLong);
  EXPECT_EQ(Vorlane::Argon2id({password, salt, {}, {}, 8, 1, 1}, hugeOut), Argon2Status::OutputTooLong);
  ::munmap(reserved, kTooLong);

  // The reference library words its refusals the same way.
  EXPECT_EQ(Vorlane::Argon2StatusMessage(Argon2Status::MemoryCostTooSmall), argon2_error_message(ARGON2_MEMORY_TOO_LITTLE));
  EXPECT_EQ(Vorlane::Argon2StatusMessage(Argon2Status::TimeCostTooSmall), argon2_error_message(ARGON2_TIME_TOO_SMALL));
  EXPECT_EQ(Vorlane::Argon2StatusMessage(Argon2Status::TooFewLanes), argon2_error_message(ARGON2_LANES_TOO_FEW));
  EXPECT_EQ(Vorlane::Argon2StatusMessage(Argon2Status::TooManyLanes), argon2_error_message(ARGON2_LANES_TOO_MANY));
  EXPECT_EQ(Vorlane::Argon2StatusMessage(Argon2Status::OutputTooShort), argon2_error_message(ARGON2_OUTPUT_TOO_SHORT));
  EXPECT_EQ(Vorlane::Argon2StatusMessage(Argon2Status::MemoryAllocationError),
            argon2_error_message(ARGON2_MEMORY_ALLOCATION_ERROR));
}

bool g_areaGivenBack = false;
void NoteAreaGivenBack(const std::uint8_t*, std::size_t) { g_areaGivenBack = true; }

// Exit code 0 when a derivation short of address space for its threads
// gave a status and its area back.
int DeriveWithoutRoomForThreads() {
  Vorlane::ExchangeKeyArenaObserver(&NoteAreaGivenBack);
  const std::vector<std::uint8_t> password(8, 1);
  const std::vector<std::uint8_t> salt(16, 2);
  std::vector<std::uint8_t> tag(32);
  // 4 MiB of blocks fit (with the arena's alignment slack); eight thread stacks do not.
  const rlimit limit{TestSupport::AddressSpaceInUse() + (12u << 20), RLIM_INFINITY};
  if (::setrlimit(RLIMIT_AS, &limit) != 0) return 2;
  const Vorlane::Argon2Status status = Vorlane::Argon2id({password, salt, {}, {}, 4096, 1, 8}, tag);
  if (status != Vorlane::Argon2Status::ThreadingFailure && status != Vorlane::Argon2Status::MemoryAllocationError)
    return 3;
  return g_areaGivenBack ? 0 : 4;
}

// With room for the working area but not for the lanes' threads, the
// derivation says so and still gives the area back, instead of throwing.
TEST(Argon2idFailureTest, ThreadsTheSystemRefusesGiveAStatusAndTheAreaBack) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's shadow memory does not fit under an address-space limit";
#endif
  EXPECT_EXIT(std::_Exit(DeriveWithoutRoomForThreads()), ::testing::ExitedWithCode(0), "");
}

// The AVX2 kernel against the portable one on random blocks, both as the
// first pass writes and as later passes accumulate.
TEST(Argon2KernelTest, Avx2MatchesPortableOnRandomBlocks) {
#if defined(__x86_64__)
  if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "the processor has no AVX2";
  std::mt19937_64 random(20261215);
  for (int round = 0; round < 200; ++round) {
    Vorlane::Argon2Block previous;
    Vorlane::Argon2Block reference;
    Vorlane::Argon2Block start;
    for (auto* block : {&previous, &reference, &start})
      for (std::uint64_t& word : block->Words) word = random();
    for (const bool accumulate : {false, true}) {
      Vorlane::Argon2Block portable = start;
      Vorlane::Argon2Block avx2 = start;
      Vorlane::Argon2CompressPortable(previous, reference, portable, accumulate);
      Vorlane::Argon2CompressAvx2(previous, reference, avx2, accumulate);
      ASSERT_EQ(std::memcmp(portable.Words, avx2.Words, sizeof portable.Words), 0)
          << "round " << round << (accumulate ? ", accumulating" : "");
    }
  }
#else
  GTEST_SKIP() << "AVX2 is an x86-64 kernel";
#endif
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
