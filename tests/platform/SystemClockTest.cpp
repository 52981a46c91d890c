/*
 * Checks that SystemClock flushes its console before each sleep, even a zero or negative one,
 * tolerates a failing flush, and reads UtcNow from the system clock.
 */
#include "platform/SystemClock.h"

#include <gtest/gtest.h>

#include "kit/ScriptedConsole.h"

namespace {
using namespace Vorlane;

TEST(SystemClockTest, FlushesTheConsoleBeforeItSleepsAndToleratesAFailingFlush) {
  ScriptedConsole console(80, 25);
  SystemClock clock(&console);
  clock.Sleep(0);  // no pause, but what was drawn goes out
  clock.Sleep(-5);
  EXPECT_EQ(console.FlushCount(), 2);
  console.FailAlways(ConsoleOp::Flush);
  EXPECT_NO_THROW(clock.Sleep(0));
  auto before = std::chrono::system_clock::now();
  EXPECT_GE(clock.UtcNow(), before);
}

}  // namespace
