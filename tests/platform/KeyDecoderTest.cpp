/*
 * Checks KeyDecoder, which turns terminal input bytes into KeyInfo records that wait in a queue
 * until popped. Bytes go in through Feed and come out through HasKey and PopKey. Pending reports
 * bytes held back because they may still be the start of a longer sequence, and TimeoutElapsed
 * settles those held bytes into keys. Results are compared as text built by Describe, so a failure
 * prints both key lists whole. The last test checks KeyForCharacter, the table from a character to
 * its key.
 */
#include "platform/KeyDecoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
using namespace Vorlane;
namespace K = ConsoleKey;
namespace M = ConsoleModifiers;

// One input as raw bytes and the keys it must decode to, in order.
struct Case {
  std::string bytes;
  std::vector<KeyInfo> keys;
};

std::string Describe(const std::vector<KeyInfo>& keys) {
  std::string text;
  for (const KeyInfo& k : keys) {
    // KeyChar is cast to int so a char16_t prints as a number, and a mismatch in any of the three
    // fields changes the text.
    text += "{" + std::to_string(k.Key) + "," + std::to_string(int(k.KeyChar)) + "," + std::to_string(k.Modifiers) + "}";
  }
  return text;
}

// Pops until HasKey is false, so the decoder's queue is left empty.
std::vector<KeyInfo> Drain(KeyDecoder& decoder) {
  std::vector<KeyInfo> keys;
  while (decoder.HasKey()) keys.push_back(decoder.PopKey());
  return keys;
}

// Complete inputs: no timeout needed, and however the bytes are split across
// reads the keys are the same.
const std::vector<Case>& CompleteCases() {
  // Static, so the table is built once and every caller gets the same object by reference.
  static const std::vector<Case> cases = {
      {"\r", {{K::Enter, u'\r', 0}}},
      {"\n", {{K::Enter, u'\r', 0}}},
      {"\x7f", {{K::Backspace, u'\b', 0}}},
      {"\x08", {{K::Backspace, u'\b', 0}}},
      {"\t", {{K::Tab, u'\t', 0}}},
      {" ", {{K::Spacebar, u' ', 0}}},
      {"09", {{K::D0, u'0', 0}, {K::D0 + 9, u'9', 0}}},
      {"aZ", {{K::A, u'a', 0}, {K::A + 25, u'Z', M::Shift}}},
      {"\x01\x1a", {{K::A, 0x01, M::Control}, {K::A + 25, 0x1a, M::Control}}},
      {"!", {{K::None, u'!', 0}}},
      {"\x1b[A\x1b[B\x1b[C\x1b[D",
       {{K::UpArrow, 0, 0}, {K::DownArrow, 0, 0}, {K::RightArrow, 0, 0}, {K::LeftArrow, 0, 0}}},
      {"\x1bOA\x1bOD", {{K::UpArrow, 0, 0}, {K::LeftArrow, 0, 0}}},
      {"\x1b[1;5C", {{K::RightArrow, 0, M::Control}}},
      {"\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1~\x1b[4~",
       {{K::Home, 0, 0}, {K::End, 0, 0}, {K::Home, 0, 0}, {K::End, 0, 0}, {K::Home, 0, 0}, {K::End, 0, 0}}},
      {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {{K::Insert, 0, 0}, {K::Delete, 0, 0}, {K::PageUp, 0, 0}, {K::PageDown, 0, 0}}},
      {"\x1bOP\x1bOS\x1b[15~\x1b[24~\x1b[[A\x1b[1;2Q",
       {{K::F1, 0, 0}, {K::F1 + 3, 0, 0}, {K::F1 + 4, 0, 0}, {K::F1 + 11, 0, 0}, {K::F1, 0, 0}, {K::F1 + 1, 0, M::Shift}}},
      // Unknown complete sequences are one ignored key each.
      {"\x1b[99~\x1b[?1;2c\x1b[200~x", {{K::None, 0, 0}, {K::None, 0, 0}, {K::None, 0, 0}, {K::A + 23, u'x', 0}}},
      {"\x1bOz", {{K::None, 0, 0}}},
      // Application keypad, should a terminal send it anyway.
      {"\x1bOp\x1bOy\x1bOM", {{K::NumPad0, u'0', 0}, {K::NumPad0 + 9, u'9', 0}, {K::Enter, u'\r', 0}}},
      // Alt + key; Esc pressed twice.
      {"\x1bx", {{K::A + 23, u'x', M::Alt}}},
      {"\x1b\x1b[A", {{K::Escape, 0x1b, 0}, {K::UpArrow, 0, 0}}},
      // UTF-8: BMP as one unit, outside the BMP as two, malformed as U+FFFD.
      {"\xc3\xa9\xe2\x94\x80", {{K::None, u'\u00e9', 0}, {K::None, u'\u2500', 0}}},
      {"\xf0\x9f\x98\x80", {{K::None, 0xD83D, 0}, {K::None, 0xDE00, 0}}},
      {"\xff\x80", {{K::None, 0xFFFD, 0}, {K::None, 0xFFFD, 0}}},
      {"\xc3" "a", {{K::None, 0xFFFD, 0}, {K::A, u'a', 0}}},
      {"\xed\xa0\x80", {{K::None, 0xFFFD, 0}, {K::None, 0xFFFD, 0}, {K::None, 0xFFFD, 0}}},
      {"\xe0\x80\x80", {{K::None, 0xFFFD, 0}, {K::None, 0xFFFD, 0}, {K::None, 0xFFFD, 0}}},
      // A sequence broken by a byte that cannot belong to it.
      {"\x1b[1\r", {{K::None, 0, 0}, {K::Enter, u'\r', 0}}},
  };
  return cases;
}

TEST(KeyDecoderTest, DecodesTheTableHoweverTheBytesAreSplit) {
  for (const Case& c : CompleteCases()) {
    const std::string expected = Describe(c.keys);
    // Every split point from 0 to the size is tried, so 0 and the size feed one empty piece and
    // one whole piece. For example, "\x1b[1;5C" has 6 bytes and gets 7 splits.
    for (std::size_t split = 0; split <= c.bytes.size(); ++split) {
      KeyDecoder decoder;
      decoder.Feed(std::string_view(c.bytes).substr(0, split));
      decoder.Feed(std::string_view(c.bytes).substr(split));
      // After the second Feed the input is complete, so nothing may be left waiting for a timeout.
      EXPECT_FALSE(decoder.Pending()) << "input " << testing::PrintToString(c.bytes);
      EXPECT_EQ(Describe(Drain(decoder)), expected) << "input " << testing::PrintToString(c.bytes) << " split at " << split;
    }
    KeyDecoder oneByOne;
    // Byte by byte, through the unsigned char overload, puts a read boundary between every pair of
    // bytes in a single decoder.
    for (char b : c.bytes) oneByOne.Feed(static_cast<unsigned char>(b));
    EXPECT_EQ(Describe(Drain(oneByOne)), expected);
  }
}

// Each input stops partway. No key may come out before the timeout, and TimeoutElapsed then turns
// the held bytes into the listed keys. For example, "\x1b[" becomes '[' with Alt, and a cut-off
// UTF-8 sequence becomes one U+FFFD.
TEST(KeyDecoderTest, PartialSequencesWaitAndSettleOnTheTimeout) {
  const std::vector<Case> cases = {
      {"\x1b", {{K::Escape, 0x1b, 0}}},
      {"\x1b[", {{K::None, u'[', M::Alt}}},
      {"\x1bO", {{K::A + 14, u'O', M::Shift | M::Alt}}},
      {"\x1b[1;5", {{K::None, 0, 0}}},
      {"\xe2\x94", {{K::None, 0xFFFD, 0}}},
      {"\xf0\x9f\x98", {{K::None, 0xFFFD, 0}}},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder;
    decoder.Feed(c.bytes);
    EXPECT_TRUE(decoder.Pending()) << testing::PrintToString(c.bytes);
    EXPECT_FALSE(decoder.HasKey());
    decoder.TimeoutElapsed();
    EXPECT_FALSE(decoder.Pending());
    EXPECT_EQ(Describe(Drain(decoder)), Describe(c.keys)) << testing::PrintToString(c.bytes);
  }
  // A timeout with nothing held produces no key.
  KeyDecoder idle;
  idle.TimeoutElapsed();
  EXPECT_FALSE(idle.HasKey());
}

TEST(KeyDecoderTest, AnEndlessSequenceIsCutIntoIgnoredKeys) {
  KeyDecoder decoder;
  decoder.Feed("\x1b[");
  // The expected result is one None key followed by 'b', so the 1000 digits and the closing 'A'
  // are all absorbed into that one ignored key and none of them is typed as text.
  decoder.Feed(std::string(1000, '1'));
  decoder.Feed("A");
  decoder.Feed("b");
  EXPECT_EQ(Describe(Drain(decoder)), Describe({{K::None, 0, 0}, {K::A + 1, u'b', 0}}));
}

TEST(KeyDecoderTest, CharacterTableMatchesWhatScreensMatchOn) {
  // Both cases of a letter map to the same key, here A plus 16 for q and Q, and digits map to
  // offsets from D0.
  EXPECT_EQ(KeyForCharacter(u'q').Key, K::A + 16);
  EXPECT_EQ(KeyForCharacter(u'Q').Key, K::A + 16);
  EXPECT_EQ(KeyForCharacter(u'5').Key, K::D0 + 5);
  // A character with no key gets None but keeps its KeyChar, as do control characters such as
  // 0x1c.
  EXPECT_EQ(KeyForCharacter(u'\u00e9').Key, K::None);
  EXPECT_EQ(KeyForCharacter(u'\u00e9').KeyChar, u'\u00e9');
  EXPECT_EQ(KeyForCharacter(0x1c).KeyChar, 0x1c);
}

}  // namespace
