// The derivation's working memory and what it leaves behind. The key
// itself is proven by the known-answer tests beside these.
#include <argon2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <vector>

#include "platform/KeyArena.h"
#include "platform/StackScrub.h"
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

// The arena relies on the library zeroing its memory before handing it
// back; this holds it to that.
bool g_arenaWasZeroWhenFreed = false;
std::size_t g_arenaBytes = 0;

int Allocate(std::uint8_t** memory, std::size_t bytes) {
  *memory = Vorlane::MapKeyArena(bytes);
  g_arenaBytes = bytes;
  return *memory != nullptr ? ARGON2_OK : ARGON2_MEMORY_ALLOCATION_ERROR;
}

void FreeAfterLooking(std::uint8_t* memory, std::size_t bytes) {
  g_arenaWasZeroWhenFreed = std::all_of(memory, memory + bytes, [](std::uint8_t b) { return b == 0; });
  Vorlane::UnmapKeyArena(memory, bytes);
}

TEST(KeyDerivationTest, TheLibraryZeroesTheArenaBeforeGivingItBack) {
  std::uint8_t key[32];
  std::uint8_t password[] = {'p', 'w'};
  std::uint8_t salt[32] = {1};
  argon2_context context{};
  context.out = key;
  context.outlen = sizeof key;
  context.pwd = password;
  context.pwdlen = sizeof password;
  context.salt = salt;
  context.saltlen = sizeof salt;
  context.t_cost = 1;
  context.m_cost = 65536;
  context.lanes = 4;
  context.threads = 4;
  context.version = ARGON2_VERSION_13;
  context.allocate_cbk = &Allocate;
  context.free_cbk = &FreeAfterLooking;
  ASSERT_EQ(argon2_ctx(&context, Argon2_id), ARGON2_OK);
  EXPECT_EQ(g_arenaBytes, std::size_t{65536} * 1024);
  EXPECT_TRUE(g_arenaWasZeroWhenFreed);
}

}  // namespace
