// A form written again at a new size, and the ways a form stops being one.
#include <gtest/gtest.h>

#include <string>

#include "console/FormScreen.h"
#include "console/Prompts.h"
#include "kit/ScriptedConsole.h"
#include "platform/Current.h"

namespace {

using Vorlane::ConsoleOp;
using Vorlane::ScriptedPlatform;

// Drawn at 80 columns, narrowed to 30 while the second answer is typed:
// the header is centred anew and the first answer, its correction and the
// colours stay as they were written.
TEST(FormScreen, WrittenAgainAtANewWidthWithTheAnswersTyped) {
  ScriptedPlatform platform(80, 25);
  auto& console = platform.console;
  console.QueueKeys(u"Mx\bail\r" u"ab");
  console.QueueResize(30, 25);
  console.QueueKeys(u"c\r");
  std::optional<std::u16string> first;
  std::optional<std::u16string> second;
  {
    const Program::FormScreen form(u"Add TOTP Entry");
    Vorlane::Console& current = Vorlane::CurrentConsole();
    current.SetForegroundColor(Vorlane::ConsoleColor::DarkGray);
    current.WriteLine(u"  ESC cancels at any prompt.");
    current.ResetColor();
    first = Program::ReadLineOrCancel(u"  Display name *: ");
    second = Program::ReadLineOrCancel(u"  Issuer / service (e.g. GitHub): ");
  }
  EXPECT_EQ(first, u"Mail");
  EXPECT_EQ(second, u"abc");
  EXPECT_EQ(&Vorlane::CurrentConsole(), &console);
  EXPECT_EQ(console.Row(1), std::u16string(11, u' ') + u"VORLANE");
  EXPECT_EQ(console.Row(2), std::u16string(8, u' ') + u"ADD TOTP ENTRY");
  EXPECT_EQ(console.Row(4), u"  ESC cancels at any prompt.");
  EXPECT_EQ(console.TextColor(4, u"ESC cancels"), Vorlane::ConsoleColor::DarkGray);
  EXPECT_EQ(console.Row(5), u"  Display name *: Mail");
  EXPECT_EQ(console.Row(6), u"  Issuer / service (e.g. GitHu");
  EXPECT_EQ(console.Row(7), u"b): abc");
}

// A form whose cursor was moved (a popup over it, a row rewritten in place)
// cannot be written again line by line; at a resize it stays as it is.
TEST(FormScreen, AMovedCursorEndsTheRewriting) {
  ScriptedPlatform platform(80, 25);
  auto& console = platform.console;
  console.QueueResize(40, 25);
  console.QueueKeys(u"x\r");
  {
    const Program::FormScreen form(u"Unlock Vault");
    Vorlane::CurrentConsole().SetCursorPosition(5, 10);
    Vorlane::CurrentConsole().Write(u"boxed");
    EXPECT_EQ(Program::CurrentFormScreen(), nullptr);
    EXPECT_EQ(Program::ReadLineOrCancel(u"> "), u"x");
  }
  EXPECT_EQ(console.Row(10), u"     boxed> x");
  EXPECT_EQ(console.CallCount(ConsoleOp::Clear), 1);
}

// A console that cannot draw the form leaves the console as it was.
TEST(FormScreen, AFormThatCannotBeDrawnInstallsNothing) {
  ScriptedPlatform platform(80, 25);
  auto& console = platform.console;
  console.FailNthCall(ConsoleOp::Clear);
  EXPECT_THROW(Program::FormScreen form(u"Unlock Vault"), Vorlane::ConsoleError);
  EXPECT_EQ(&Vorlane::CurrentConsole(), &console);
  EXPECT_EQ(Program::CurrentFormScreen(), nullptr);
}

}  // namespace
