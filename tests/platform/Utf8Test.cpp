#include "platform/Utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace {

using Vorlane::Utf8Status;

Vorlane::Utf8Step Step(std::string_view bytes) {
  return Vorlane::DecodeUtf8Step(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// The same rule serves whole texts and a terminal's byte stream, so the
// length of a fault matters as much as the verdict: it is the well-formed
// start that one replacement character stands for.
TEST(Utf8Test, StepReadsOneSequenceAndTellsHowFarItGot) {
  struct Case {
    std::string_view bytes;
    Utf8Status status;
    std::size_t length;
    char32_t scalar;
  };
  const Case cases[] = {
      {"A", Utf8Status::Complete, 1, U'A'},
      {"\x7f" "x", Utf8Status::Complete, 1, 0x7F},
      {"\xc2\x80", Utf8Status::Complete, 2, 0x80},
      {"\xdf\xbf", Utf8Status::Complete, 2, 0x7FF},
      {"\xe0\xa0\x80", Utf8Status::Complete, 3, 0x800},
      {"\xed\x9f\xbf", Utf8Status::Complete, 3, 0xD7FF},
      {"\xee\x80\x80", Utf8Status::Complete, 3, 0xE000},
      {"\xf0\x90\x80\x80", Utf8Status::Complete, 4, 0x10000},
      {"\xf4\x8f\xbf\xbfz", Utf8Status::Complete, 4, 0x10FFFF},
      // Starts that need more bytes.
      {"\xc3", Utf8Status::Incomplete, 1, 0},
      {"\xe0\xa0", Utf8Status::Incomplete, 2, 0},
      {"\xf0\x9f\x98", Utf8Status::Incomplete, 3, 0},
      // Bytes that start nothing.
      {"\x80", Utf8Status::Invalid, 0, 0},
      {"\xbf", Utf8Status::Invalid, 0, 0},
      {"\xc0\xaf", Utf8Status::Invalid, 0, 0},  // overlong lead
      {"\xc1\xbf", Utf8Status::Invalid, 0, 0},
      {"\xf5\x80\x80\x80", Utf8Status::Invalid, 0, 0},  // past U+10FFFF
      {"\xff", Utf8Status::Invalid, 0, 0},
      // Faults after a good lead, at the second byte's narrowed ranges and later.
      {"\xe0\x9f\xbf", Utf8Status::Invalid, 1, 0},  // overlong
      {"\xed\xa0\x80", Utf8Status::Invalid, 1, 0},  // surrogate
      {"\xf0\x8f\xbf\xbf", Utf8Status::Invalid, 1, 0},  // overlong
      {"\xf4\x90\x80\x80", Utf8Status::Invalid, 1, 0},  // past U+10FFFF
      {"\xc3" "A", Utf8Status::Invalid, 1, 0},
      {"\xe2\x82" "A", Utf8Status::Invalid, 2, 0},
      {"\xf0\x9f\x98\x1b", Utf8Status::Invalid, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    const Vorlane::Utf8Step step = Step(c.bytes);
    EXPECT_EQ(step.status, c.status);
    EXPECT_EQ(step.length, c.length);
    if (c.status == Utf8Status::Complete) {
      EXPECT_EQ(static_cast<std::uint32_t>(step.scalar), static_cast<std::uint32_t>(c.scalar));
    }
  }
}

TEST(Utf8Test, EveryScalarWrittenReadsBack) {
  for (char32_t scalar = 0; scalar <= 0x10FFFF; ++scalar) {
    if (scalar >= 0xD800 && scalar <= 0xDFFF) continue;
    std::string bytes;
    Vorlane::AppendUtf8Scalar(bytes, scalar);
    const Vorlane::Utf8Step step = Step(bytes);
    ASSERT_EQ(step.status, Utf8Status::Complete) << std::hex << static_cast<std::uint32_t>(scalar);
    ASSERT_EQ(step.length, bytes.size()) << std::hex << static_cast<std::uint32_t>(scalar);
    ASSERT_EQ(static_cast<std::uint32_t>(step.scalar), static_cast<std::uint32_t>(scalar));
  }
}

}  // namespace
