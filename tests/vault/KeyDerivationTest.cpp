// The derivation's working memory and what it leaves behind. The key
// itself is proven by the known-answer tests beside these.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <span>
#include <string_view>
#include <vector>

#include "kit/Seams.h"
#include "platform/Errors.h"
#include "crypto/StackScrub.h"
#include "support/AddressSpace.h"
#include "support/StackProbe.h"
#include "vault/EncryptionEngine.h"

namespace {

std::span<const char16_t> Pw(std::u16string_view text) { return {text.data(), text.size()}; }

// Derives on one lane, so every frame of the library ran on this thread's
// stack, and counts the key's copies left below the caller.
__attribute__((noinline)) int KeyCopiesLeftOnTheStack() {
  const std::vector<std::uint8_t> salt(32, 7);
  const Vorlane::SecureBytes key = EncryptionEngine::DeriveKey(Pw(u"stack"), {}, salt, 65536, 1, 1);
  return TestSupport::StackCopiesBelowCaller(key.view(), Vorlane::kStackScrubBytes);
}

TEST(KeyDerivationTest, LeavesNoCopyOfTheKeyOnTheStack) { EXPECT_EQ(KeyCopiesLeftOnTheStack(), 0); }

// Each lane's thread zeroes its part of the working area before the area
// goes back to the system; this looks at the area at that moment.
bool g_arenaWasZeroWhenFreed = false;
std::size_t g_arenaBytes = 0;

void LookAtArena(const std::uint8_t* arena, std::size_t bytes) {
  g_arenaBytes = bytes;
  g_arenaWasZeroWhenFreed = std::all_of(arena, arena + bytes, [](std::uint8_t b) { return b == 0; });
}

TEST(KeyDerivationTest, TheWorkingAreaIsZeroedBeforeItIsGivenBack) {
  for (const std::int32_t lanes : {1, 4}) {
    g_arenaBytes = 0;
    g_arenaWasZeroWhenFreed = false;
    {
      const Vorlane::ScopedKeyArenaObserver observer(&LookAtArena);
      const std::vector<std::uint8_t> salt(32, 1);
      EncryptionEngine::DeriveKey(Pw(u"pw"), {}, salt, 65536, 1, lanes);
    }
    EXPECT_EQ(g_arenaBytes, std::size_t{65536} * 1024) << lanes;
    EXPECT_TRUE(g_arenaWasZeroWhenFreed) << lanes;
  }
}

#if !defined(__SANITIZE_ADDRESS__)
// Derives with the address space capped at `limit` bytes; exits 0 when the
// derivation is refused with `expected`.
[[noreturn]] void DeriveWithin(std::size_t limit, std::int32_t memoryKiB, std::int32_t lanes,
                               std::u16string_view expected) {
  const rlimit cap{limit, limit};
  if (::setrlimit(RLIMIT_AS, &cap) != 0) std::_Exit(2);
  const std::vector<std::uint8_t> salt(32, 1);
  try {
    EncryptionEngine::DeriveKey(Pw(u"pw"), {}, salt, memoryKiB, 1, lanes);
  } catch (const Vorlane::InvalidOperationError& error) {
    std::_Exit(error.Message() == expected ? 0 : 3);
  }
  std::_Exit(4);
}

using TestSupport::AddressSpaceInUse;
#endif

// A system that refuses the memory gets the reference library's words, not
// a cryptographic error: the password may well be right.
TEST(KeyDerivationTest, RefusedMemoryIsAnInvalidOperation) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
#else
  // A 1 GiB working area under a 256 MiB cap.
  EXPECT_EXIT(DeriveWithin(std::size_t{256} << 20, 1048576, 1, u"Key derivation failed: Memory allocation error"),
              ::testing::ExitedWithCode(0), "");
#endif
}

// Threads the system refuses part-way leave the ones already started to
// go home without touching the memory; none is left waiting.
TEST(KeyDerivationTest, RefusedThreadsAreAnInvalidOperation) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
#else
  // Room for the working area of 64 MiB and the stacks of a thread or two
  // of the sixteen lanes.
  EXPECT_EXIT(DeriveWithin(AddressSpaceInUse() + (std::size_t{64 + 20} << 20), 65536, 16,
                           u"Key derivation failed: Threading failure"),
              ::testing::ExitedWithCode(0), "");
#endif
}

}  // namespace
