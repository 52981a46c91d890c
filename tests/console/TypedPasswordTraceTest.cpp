// A password typed on the real terminal path (bytes through a pipe, the key
// decoder, the console's queue of ready keys) and read by the password
// prompts leaves nothing of itself in the queues' storage once it is read.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

#include "console/Popups.h"
#include "console/Prompts.h"
#include "kit/VirtualClock.h"
#include "platform/Current.h"
#include "platform/TerminalConsole.h"
#include "support/PipeTerminal.h"

namespace {

using Vorlane::KeyInfo;
using Vorlane::TerminalConsole;

// Long enough that both queues outgrow their first storage, with
// characters of two, three and four UTF-8 bytes and a Backspace.
const std::string kTyped = "correct-horse-battery-staple-\xC3\xA9\xE2\x82\xAC\xF0\x9F\x94\x91-0123456789x\x7F";
const std::u16string kPassword = u"correct-horse-battery-staple-\u00E9\u20AC\U0001F511-0123456789";

template <class T>
bool AllZero(std::span<const T> storage) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(storage.data());
  return std::all_of(bytes, bytes + storage.size_bytes(), [](unsigned char b) { return b == 0; });
}

class TypedPasswordTraceTest : public TestSupport::PipeTerminalTest, public testing::WithParamInterface<int> {
 protected:
  // Reads a password with the prompt the parameter picks, then drains what
  // the console sent.
  std::optional<Vorlane::SecureChars> ReadWith(TerminalConsole& console) {
    Vorlane::VirtualClock clock;
    Vorlane::ScopedPlatform platform(console, clock);
    std::optional<Vorlane::SecureChars> password =
        GetParam() == 0 ? Program::ReadPassword(u"  Master password: ")
                        : Program::ShowPasswordInputPopup(u"Title", u"Subtitle", u"Password:");
    Sent();
    return password;
  }
};

TEST_P(TypedPasswordTraceTest, NoQueueKeepsTheKeysOnceTheyAreRead) {
  TerminalConsole console(input_[0], output_[1], 0);
  // All at once: the decoder holds every key before the first is taken.
  Type(kTyped + "\r");
  std::optional<Vorlane::SecureChars> password = ReadWith(console);
  ASSERT_TRUE(password.has_value());
  EXPECT_EQ(std::u16string(password->begin(), password->end()), kPassword);

  EXPECT_GE(console.Decoder().Keys().Storage().size(), kPassword.size());
  EXPECT_TRUE(AllZero(console.Decoder().Keys().Storage()));
  EXPECT_FALSE(console.ReadyKeys().Storage().empty());
  EXPECT_TRUE(AllZero(console.ReadyKeys().Storage()));
  EXPECT_TRUE(AllZero(console.Decoder().PendingStorage().Storage()));
}

TEST_P(TypedPasswordTraceTest, ACancelledPasswordLeavesNothingEither) {
  TerminalConsole console(input_[0], output_[1], 0);
  // Typed in pieces, a multi-byte character split across two reads.
  Type(kTyped.substr(0, 30));
  Type("\xE2\x82");
  Type("\xAC" "abc\x1B");
  EXPECT_FALSE(ReadWith(console).has_value());
  EXPECT_TRUE(AllZero(console.Decoder().Keys().Storage()));
  EXPECT_TRUE(AllZero(console.ReadyKeys().Storage()));
  EXPECT_TRUE(AllZero(console.Decoder().PendingStorage().Storage()));
}

INSTANTIATE_TEST_SUITE_P(Prompts, TypedPasswordTraceTest, testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "LinePrompt" : "Popup"; });

}  // namespace
