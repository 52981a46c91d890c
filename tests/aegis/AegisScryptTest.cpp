/*
 * Checks the scrypt parameter guard, the key derivation built on it, and the per-backup slot
 * budget, mostly through case tables whose expected message names the first rule broken. Refusal
 * and ChargeAll turn thrown InvalidDataError values into comparable results, so each table row is
 * one call and one equality check.
 */
#include "aegis/AegisScrypt.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Errors.h"

namespace {

// Reinterprets the text's chars as bytes without copying, so the span is valid only while the
// argument's storage lives.
std::span<const std::uint8_t> Bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

const char16_t kNMessage[] = u"Aegis backup contains an unsupported scrypt N parameter.";
const char16_t kRpMessage[] = u"Aegis backup contains unsupported scrypt r/p parameters.";
const char16_t kMemoryMessage[] = u"Aegis scrypt parameters request too much memory.";

// Returns the refusal message, or "accepted" when validation returns without throwing.
std::u16string Refusal(std::int32_t n, std::int32_t r, std::int32_t p) {
  try {
    Program::ValidateAegisScryptParameters(n, r, p);
  } catch (const Vorlane::InvalidDataError& error) {
    return error.Message();
  }
  return u"accepted";
}

TEST(AegisScryptTest, ParameterBounds) {
  struct Case {
    std::int32_t n, r, p;
    std::u16string expected;
  };
  // Row {0, 0, 0} getting the N message shows that N is checked before r and p. Row {1048576, 64,
  // 16} getting the memory message shows that valid r/p still meet the memory check. The accepted
  // rows 1048576×4 and 524288×8 (N·r = 4,194,304) and the refused 1048576×5 (5,242,880) bracket
  // the memory limit. N must be a power of two from 2 through 1048576, r from 1 through 64, and p
  // from 1 through 16.
  const Case cases[] = {
      {0, 8, 1, kNMessage},          {1, 8, 1, kNMessage},        {3, 8, 1, kNMessage},
      {-2, 8, 1, kNMessage},         {INT32_MIN, 8, 1, kNMessage}, {2097152, 8, 1, kNMessage},
      {1000, 8, 1, kNMessage},       {2, 8, 1, u"accepted"},       {2, 0, 1, kRpMessage},
      {2, 65, 1, kRpMessage},        {2, 8, 0, kRpMessage},        {2, 8, 17, kRpMessage},
      {2, 64, 16, u"accepted"},      {0, 0, 0, kNMessage},         {1048576, 8, 1, kMemoryMessage},
      {1048576, 4, 1, u"accepted"},  {1048576, 5, 1, kMemoryMessage}, {524288, 8, 1, u"accepted"},
      {1048576, 64, 16, kMemoryMessage}, {32768, 8, 1, u"accepted"},
  };
  for (const Case& c : cases) EXPECT_EQ(Refusal(c.n, c.r, c.p), c.expected) << c.n << " " << c.r << " " << c.p;
}

TEST(AegisScryptTest, DerivationValidatesFirst) {
  // RFC 7914's fourth vector asks for 1 GiB.
  try {
    // The 1 GiB request must be refused before any memory is used, so the test expects the memory
    // message rather than a result.
    Program::AegisScrypt(Bytes("pleaseletmein"), Bytes("SodiumChloride"), 1048576, 8, 1, 64);
    FAIL() << "expected the memory refusal";
  } catch (const Vorlane::InvalidDataError& error) {
    EXPECT_EQ(error.Message(), kMemoryMessage);
  }
  // A zero output length is an argument error, not a data error, even with valid costs.
  EXPECT_THROW(Program::AegisScrypt(Bytes("p"), Bytes("s"), 16, 1, 1, 0), Vorlane::ArgumentOutOfRangeError);
  // Within the bounds, it is scrypt: RFC 7914's third vector.
  const Vorlane::SecureBytes key =
      Program::AegisScrypt(Bytes("pleaseletmein"), Bytes("SodiumChloride"), 16384, 8, 1, 4);
  EXPECT_EQ(std::vector<std::uint8_t>(key.begin(), key.end()), (std::vector<std::uint8_t>{0x70, 0x23, 0xbd, 0xcb}));
}

// The slots charged, one N, r, p each, until the budget refuses one: its
// number (counting from 1) and message, or 0 when every slot fits.
struct Charged {
  // The 1-based index of the refused slot; 0 with an empty message means every slot was charged.
  std::size_t refusedSlot = 0;
  std::u16string message;
  friend bool operator==(const Charged&, const Charged&) = default;
};

struct Cost {
  std::int32_t n, r, p;
};

// Uses a fresh budget per call and stops at the first refusal, so later slots are never charged.
Charged ChargeAll(const std::vector<Cost>& slots) {
  Program::AegisSlotBudget budget;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    try {
      budget.Charge(slots[i].n, slots[i].r, slots[i].p);
    } catch (const Vorlane::InvalidDataError& error) {
      return {i + 1, error.Message()};
    }
  }
  return {};
}

std::ostream& operator<<(std::ostream& out, const Charged& charged) {
  // Converts each UTF-16 unit to a char, which prints correctly for the ASCII messages here; gtest
  // uses it to show a failing case.
  return out << charged.refusedSlot << " " << std::string(charged.message.begin(), charged.message.end());
}

TEST(AegisScryptTest, SlotBudgetCountsSlotsAndTheirWork) {
  const std::u16string tooMany = u"Aegis backup holds more than 32 password slots.";
  const std::u16string tooMuch =
      u"Aegis backup asks for more key-derivation work than 16 password slots of Aegis's own strength.";
  const Cost aegis{32768, 8, 1};
  const Cost cheapest{2, 1, 1};
  const Cost cheapWide{2, 1, 16};
  const auto times = [](std::size_t count, Cost cost) { return std::vector<Cost>(count, cost); };
  const auto plus = [](std::vector<Cost> slots, const std::vector<Cost>& more) {
    slots.insert(slots.end(), more.begin(), more.end());
    return slots;
  };
  struct Case {
    const char* what;
    std::vector<Cost> slots;
    Charged expected;
  };
  // The work measure is N·r·p relative to Aegis's 32768·8·1, as the rows show. 1048576·4·1 is
  // exactly 16 times and is accepted, so reaching the limit is allowed. Sixteen Aegis slots plus
  // one of cost 2 is refused at the 17th. 131072 slots of cost 32 total exactly the work limit,
  // yet the count limit of 32 stops them first, at slot 33.
  const Case cases[] = {
      {"none", {}, {}},
      {"one of Aegis's", {aegis}, {}},
      {"32 of the cheapest", times(32, cheapest), {}},
      {"33 of the cheapest", times(33, cheapest), {33, tooMany}},
      {"131072 cheap slots of p = 16 stop at the 33rd", times(131072, cheapWide), {33, tooMany}},
      {"235635 of the cheapest stop at the 33rd", times(235635, cheapest), {33, tooMany}},
      {"16 of Aegis's", times(16, aegis), {}},
      {"17 of Aegis's", times(17, aegis), {17, tooMuch}},
      {"16 of Aegis's and a cheap one", plus(times(16, aegis), {cheapest}), {17, tooMuch}},
      {"one of 16 times Aegis's work", {{1048576, 4, 1}}, {}},
      {"one of 256 times Aegis's work", {{1048576, 4, 16}}, {1, tooMuch}},
  };
  for (const Case& c : cases) EXPECT_EQ(ChargeAll(c.slots), c.expected) << c.what;
}

}  // namespace
