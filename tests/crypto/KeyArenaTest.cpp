/*
 * Tests the key arena against the kernel's own view of the process. Each test maps an arena whose
 * size is not a multiple of 2 MiB and writes to it. It then reads /proc/self/smaps to see whether
 * the mapping is advised for huge pages, locked, and gone after destruction. A scoped observer
 * receives each area as it is given back, so its contents can be checked. The last test checks in
 * a child process that losing the right to lock memory still leaves a usable, unlocked arena.
 */
#include "crypto/KeyArena.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "kit/Seams.h"

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;
// Not a whole number of huge pages, as an odd Argon2 memory size gives.
constexpr std::size_t kOddSize = 3 * kMiB + 1024;

// The VmFlags line of the mapping that holds the address, or "" when no
// mapping holds it.
std::string VmFlagsOf(const void* address) {
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    char dash = 0;
    std::istringstream head(line);
    // A mapping header such as "7f00-7f20 rw-p 00000000 00:00 0" has its first space before any
    // colon. An attribute line such as "Rss:    4 kB" has the colon first, and since 3 > 4 fails
    // it is never taken for a header.
    if (head >> std::hex >> start >> dash >> end && dash == '-' && line.find(':') > line.find(' ')) {
      inside = start <= at && at < end;
    } else if (inside && line.rfind("VmFlags:", 0) == 0) {
      return line;
    }
  }
  return "";
}

// The leading space makes the flag match only at the start of a space-separated token of the
// VmFlags line.
bool HasFlag(const std::string& flags, const std::string& flag) { return flags.find(" " + flag) != std::string::npos; }

bool KernelOffersHugePages() {
  std::ifstream enabled("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string modes;
  std::getline(enabled, modes);
  // The active mode is the bracketed one; only always and madvise let huge-page advice take
  // effect, so under never the hg check is skipped.
  return modes.find("[always]") != std::string::npos || modes.find("[madvise]") != std::string::npos;
}

bool MayLockMemory(std::size_t bytes) {
  rlimit limit{};
  return ::geteuid() == 0 || (::getrlimit(RLIMIT_MEMLOCK, &limit) == 0 && limit.rlim_cur >= bytes);
}

TEST(KeyArenaTest, GivesZeroedAlignedMemoryAdvisedForHugePagesAndLocked) {
  std::uint8_t* start = nullptr;
  {
    const Vorlane::KeyArena arena(kOddSize);
    ASSERT_FALSE(arena.empty());
    start = arena.data();
    EXPECT_EQ(arena.size(), kOddSize);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(start) % (2 * kMiB), 0u);
    EXPECT_TRUE(std::all_of(start, start + kOddSize, [](std::uint8_t b) { return b == 0; }));
    std::fill(start, start + kOddSize, std::uint8_t{0xA5});

    const std::string flags = VmFlagsOf(start + kOddSize - 1);
    ASSERT_NE(flags, "");
    EXPECT_EQ(flags, VmFlagsOf(start)) << "one mapping from the first byte to the last";
    if (KernelOffersHugePages()) {
      EXPECT_TRUE(HasFlag(flags, "hg")) << flags;
    }
    if (MayLockMemory(kOddSize)) {
      EXPECT_TRUE(HasFlag(flags, "lf")) << flags;
    }
  }
  // Once the scope ends the arena is destroyed, and neither its first nor its last byte lies in
  // any mapping.
  EXPECT_EQ(VmFlagsOf(start), "");
  EXPECT_EQ(VmFlagsOf(start + kOddSize - 1), "");
}

// What the observer saw of the last area given back.
std::size_t g_seenBytes = 0;
bool g_seenZero = false;

void LookAtArena(const std::uint8_t* arena, std::size_t bytes) {
  g_seenBytes = bytes;
  g_seenZero = std::all_of(arena, arena + bytes, [](std::uint8_t b) { return b == 0; });
}

// However much of it its users zeroed themselves, an area is all zero when
// it goes back.
TEST(KeyArenaTest, IsZeroWhenGivenBackWhateverItsUsersZeroed) {
  // kOddSize is 3146752 bytes, so kPart is 786688; the last part, kOddSize - 3 * kPart, is 786688
  // too, and "every part" covers the whole arena.
  constexpr std::size_t kPart = kOddSize / 4;
  struct Case {
    const char* what;
    std::vector<std::pair<std::size_t, std::size_t>> zeroedParts;
  };
  const Case cases[] = {
      {"no part", {}},
      {"some parts", {{0, kPart}, {2 * kPart, kPart}}},
      {"every part", {{0, kPart}, {kPart, kPart}, {2 * kPart, kPart}, {3 * kPart, kOddSize - 3 * kPart}}},
  };
  for (const Case& c : cases) {
    g_seenBytes = 0;
    g_seenZero = false;
    {
      // Declared before the arena, so it is still installed when the arena's destructor gives the
      // area back.
      const Vorlane::ScopedKeyArenaObserver observer(&LookAtArena);
      Vorlane::KeyArena arena(kOddSize);
      ASSERT_FALSE(arena.empty());
      std::fill(arena.data(), arena.data() + kOddSize, std::uint8_t{0x5A});
      for (const auto& [offset, bytes] : c.zeroedParts) {
        arena.ZeroPart(offset, bytes);
        EXPECT_TRUE(std::all_of(arena.data() + offset, arena.data() + offset + bytes,
                                [](std::uint8_t b) { return b == 0; }))
            << c.what;
      }
    }
    EXPECT_EQ(g_seenBytes, kOddSize) << c.what;
    EXPECT_TRUE(g_seenZero) << c.what;
  }
}

// Drops the right to lock memory whatever the user: root keeps it through
// CAP_IPC_LOCK whatever the limit says.
bool GiveUpMemoryLocking() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  if (::syscall(SYS_capget, &header, data) != 0) return false;
  // Capability version 3 spreads the bits over two 32-bit words: the quotient picks the word and
  // the remainder the bit. Only the effective set is cleared.
  data[CAP_IPC_LOCK / 32].effective &= ~(1u << (CAP_IPC_LOCK % 32));
  if (::syscall(SYS_capset, &header, data) != 0) return false;
  const rlimit none{0, 0};
  return ::setrlimit(RLIMIT_MEMLOCK, &none) == 0;
}

TEST(KeyArenaTest, WithoutTheRightToLockStillGivesMemory) {
  // EXPECT_EXIT runs the body in a child process, so the lost capability and zero limit never
  // reach the other tests. Exit codes 2, 3 and 4 tell which step failed; only 0 passes.
  EXPECT_EXIT(
      {
        if (!GiveUpMemoryLocking()) std::_Exit(2);
        {
          const Vorlane::KeyArena arena(64 * kMiB);
          if (arena.empty()) std::_Exit(3);
          std::fill(arena.data(), arena.data() + 64 * kMiB, std::uint8_t{1});
          if (HasFlag(VmFlagsOf(arena.data()), "lo") || HasFlag(VmFlagsOf(arena.data()), "lf")) std::_Exit(4);
        }
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
