// The terminal console over pipes: its key handling and output without a
// terminal (its size then defaults to 80x25).
#include "platform/TerminalConsole.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "support/PipeTerminal.h"

namespace {
using namespace Vorlane;

class TerminalConsoleTest : public TestSupport::PipeTerminalTest {
 protected:
  TerminalConsole Make(int escapeTimeoutMs = 0) { return TerminalConsole(input_[0], output_[1], escapeTimeoutMs); }
};

TEST_F(TerminalConsoleTest, PageKeysScrollTheWindowOverTheUsedRowsAndAreNotDelivered) {
  TerminalConsole console = Make();
  EXPECT_EQ(console.WindowWidth(), 80);
  EXPECT_EQ(console.WindowHeight(), 25);
  for (int i = 0; i < 60; ++i) console.WriteLine(u"line");
  ASSERT_EQ(console.WindowTop(), 36);
  Type("\x1b[5~\x1b[5~");
  EXPECT_FALSE(console.KeyAvailable());
  EXPECT_EQ(console.WindowTop(), 0);
  Type("\x1b[6~\x1b[6~\x1b[6~\x1b[6~");
  EXPECT_FALSE(console.KeyAvailable());
  EXPECT_EQ(console.WindowTop(), 36);  // not past the last row in use
  Type("\x1b[5~y");
  EXPECT_EQ(console.ReadKey().KeyChar, u'y');
  EXPECT_EQ(console.WindowTop(), 11);
  EXPECT_EQ(console.GetCursorPosition().Top, 60);  // the cursor stays
}

// A page key delivers no key, so ReadKey goes on waiting after it: the
// scroll must reach the terminal before that wait, not with the next key.
// The bounded poll only runs out when the scroll never comes.
TEST_F(TerminalConsoleTest, APageKeyIsShownWhileReadKeyWaitsForTheNextKey) {
  TerminalConsole console = Make();
  for (int i = 0; i < 60; ++i) console.WriteLine(u"line");
  console.Flush();
  Sent();
  KeyInfo key;
  std::thread reader([&] { key = console.ReadKey(); });
  Type("\x1b[5~");
  pollfd out{output_[0], POLLIN, 0};
  const bool shown = ::poll(&out, 1, 10000) == 1;
  Type("y");
  reader.join();
  EXPECT_TRUE(shown) << "the scroll waited for the next key";
  EXPECT_EQ(key.KeyChar, u'y');
  EXPECT_EQ(console.WindowTop(), 11);
}

TEST_F(TerminalConsoleTest, LoneEscapeAfterItsTimeoutAndKeysInOrder) {
  TerminalConsole console = Make(0);
  EXPECT_FALSE(console.KeyAvailable());
  Type("\x1b");
  EXPECT_TRUE(console.KeyAvailable());
  EXPECT_EQ(console.ReadKey().Key, ConsoleKey::Escape);
  Type("1\x1b[B");
  EXPECT_EQ(console.ReadKey().Key, ConsoleKey::D0 + 1);
  EXPECT_EQ(console.ReadKey().Key, ConsoleKey::DownArrow);
}

TEST_F(TerminalConsoleTest, BeepRingsTheBellOnlyForValidTonesAndBellWaitsForTheFlush) {
  TerminalConsole console = Make();
  console.Flush();
  Sent();
  for (auto bad : {std::pair{20, 100}, std::pair{40000, 100}, std::pair{440, 0}}) {
    EXPECT_THROW(console.Beep(bad.first, bad.second), ConsoleError);
  }
  EXPECT_EQ(Sent(), "");
  console.Beep(880, 1);
  EXPECT_EQ(Sent(), "\a");
  console.WriteBell();
  EXPECT_EQ(Sent(), "");
  console.Flush();
  EXPECT_EQ(Sent(), "\a");
}

TEST_F(TerminalConsoleTest, DrawingReachesTheTerminalOnlyAtAFlushInOneWrite) {
  TerminalConsole console = Make();
  console.SetForegroundColor(ConsoleColor::Green);
  console.Write(u"saved");
  EXPECT_EQ(Sent(), "");
  console.Flush();
  std::string first = Sent();
  EXPECT_NE(first.find("92;40msaved"), std::string::npos) << testing::PrintToString(first);
  console.Flush();
  EXPECT_EQ(Sent(), "");
  Type("k");
  console.ReadKey();  // flushes before it reads
  console.Write(u"!");
  EXPECT_FALSE(console.KeyAvailable());  // so does a key test
  EXPECT_NE(Sent().find('!'), std::string::npos);
}

}  // namespace
