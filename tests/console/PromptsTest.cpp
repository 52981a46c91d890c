/*
 * Drives the console prompts through a ScriptedPlatform whose console replays queued keys, then
 * checks the returned value together with what the prompt left on the screen. Each case builds a
 * fresh platform and queues its whole key script before the call. Afterwards it reads rows,
 * colours, the cursor and any leftover events from the scripted console. Table-driven tests keep
 * their expectations in small structs and tag each failure with the case's name or typed text.
 * ReadLineOrCancel, ReadPassword, PromptYesNo and PromptInteger are covered, including cancelling
 * with ESC and the retry line drawn after rejected input.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "KitTestSupport.h"
#include "console/Prompts.h"
#include "kit/ScriptedConsole.h"
#include "platform/Utf16.h"

namespace {

using Vorlane::ConsoleColor;
using Vorlane::ConsoleOp;
using Vorlane::ScriptedConsole;
using Vorlane::ScriptedPlatform;
namespace Key = Vorlane::ConsoleKey;
using namespace KitTest;

// Keys that type nothing or only a control character.
void QueueIgnoredKeys(ScriptedConsole& console) {
  console.QueueKey(Key::LeftArrow);
  console.QueueKey(Key::UpArrow);
  console.QueueKey(Key::Tab, u'\t');
  console.QueueKey(Key::F1);
  console.QueueKey(Key::Delete);
  console.QueueKey(Key::A, u'\x01', Vorlane::ConsoleModifiers::Control);
  console.QueueKey(Key::None, u'\x7F');
  console.QueueKey(Key::None, u'\x85');
  console.QueueKey(Key::None, u'\x9F');
}

// One ReadLineOrCancel scenario: the keys the script queues, the expected result (nullopt when ESC
// cancels) and row 0 as Row returns it, with trailing blanks dropped.
struct LineCase {
  const char* name;
  std::function<void(ScriptedConsole&)> script;
  std::optional<std::u16string> result;
  std::u16string row;  // the prompt row afterwards
};

TEST(Prompts, ReadLineOrCancelTable) {
  const std::vector<LineCase> cases = {
      {"typed text", [](auto& c) { c.QueueKeys(u"My Bank\r"); }, u"My Bank", u"  Name: My Bank"},
      {"empty", [](auto& c) { c.QueueKeys(u"\r"); }, u"", u"  Name:"},
      {"spaces kept", [](auto& c) { c.QueueKeys(u"  a \r"); }, u"  a ", u"  Name:   a"},
      {"esc after typing", [](auto& c) { c.QueueKeys(u"abc\x1B"); }, std::nullopt, u"  Name: abc"},
      {"backspace", [](auto& c) { c.QueueKeys(u"abc\b\r"); }, u"ab", u"  Name: ab"},
      {"backspace on empty", [](auto& c) { c.QueueKeys(u"\b\b\bx\r"); }, u"x", u"  Name: x"},
      {"ignored keys",
       [](auto& c) {
         c.QueueKeys(u"a");
         QueueIgnoredKeys(c);
         c.QueueKeys(u"b\r");
       },
       u"ab", u"  Name: ab"},
      {"non-ascii", [](auto& c) {
         // Key::None with a character models input that has no key code; the echo must still show
         // both characters and the result must hold them.
         c.QueueKey(Key::None, u'\u00E9');
         c.QueueKey(Key::None, u'\u20AC');
         c.QueueKeys(u"\r");
       },
       u"\u00E9\u20AC", u"  Name: \u00E9\u20AC"},
  };
  for (const LineCase& c : cases) {
    // A fresh 80x25 platform for each case, so rows, cursor and call counts start clean.
    ScriptedPlatform platform(80, 25);
    auto& console = platform.console;
    c.script(console);

    const auto result = Program::ReadLineOrCancel(u"  Name: ");

    EXPECT_EQ(result, c.result) << c.name;
    // The prompt ends in a space, so with nothing typed Row(0) reads "  Name:" because Row drops
    // trailing blanks; "spaces kept" loses its trailing space here for the same reason but not in
    // the result.
    EXPECT_EQ(console.Row(0), c.row) << c.name;
    EXPECT_EQ(console.Cursor().Top, 1) << c.name;  // the line is ended however it returns
    EXPECT_EQ(console.Cursor().Left, 0) << c.name;
    // No pending events shows the prompt stopped reading at Enter or ESC and consumed no key
    // beyond it.
    EXPECT_EQ(console.PendingEvents(), 0u) << c.name;
  }
}

// Backspace with nothing typed, and keys that type nothing, must not reach the console at all, so
// the prompt is the only write the call makes.
TEST(Prompts, BackspaceOnEmptyFieldAndIgnoredKeysDrawNothing) {
  ScriptedPlatform platform(80, 25);
  auto& console = platform.console;
  console.QueueKeys(u"\b");
  QueueIgnoredKeys(console);
  console.QueueKeys(u"\r");
  // Baseline taken just before the call so only ReadLineOrCancel's own writes are counted.
  const int writesBefore = console.CallCount(ConsoleOp::Write);

  Program::ReadLineOrCancel(u"> ");

  EXPECT_EQ(console.CallCount(ConsoleOp::Backspace), 0);
  EXPECT_EQ(console.CallCount(ConsoleOp::Write), writesBefore + 1);  // the prompt only
}

// With an empty prompt the echo starts where the cursor already stands, column 7 of row 3 here, so
// the row reads seven spaces then ok.
TEST(Prompts, EmptyPromptWritesNothingBeforeTheEcho) {
  ScriptedPlatform platform(80, 25);
  auto& console = platform.console;
  console.SetCursorPosition(7, 3);
  console.QueueKeys(u"ok\r");
  EXPECT_EQ(Program::ReadLineOrCancel(u""), u"ok");
  EXPECT_EQ(console.Row(3), Spaces(7) + u"ok");
}

// A 20-column window with an 18-character prompt makes the echo wrap: a and b fill columns 18 and
// 19 of row 0, c and d land on row 1. The two backspaces must erase c and d across the wrap,
// leaving row 1 empty.
TEST(Prompts, BackspaceErasesAcrossAWrappedEcho) {
  ScriptedPlatform platform(20, 10);
  auto& console = platform.console;
  console.QueueKeys(u"abcd\b\b\r");

  const auto result = Program::ReadLineOrCancel(Repeat(u'p', 18));

  EXPECT_EQ(result, u"ab");
  EXPECT_EQ(console.Row(0), Repeat(u'p', 18) + u"ab");
  EXPECT_EQ(console.Row(1), u"");
}

// Seven characters are typed, then the ignored keys, then x, backspace and y, so the result is the
// seven plus y. Row 0 shows eight asterisks because the erased x took its asterisk away with it.
TEST(Prompts, PasswordEchoesOneAsteriskPerCharacter) {
  ScriptedPlatform platform(80, 25);
  auto& console = platform.console;
  console.QueueKeys(u"s3cr\u00E9t!");
  QueueIgnoredKeys(console);
  console.QueueKeys(u"x\by\r");

  const auto password = Program::ReadPassword(u"  Master password: ");

  ASSERT_TRUE(password.has_value());
  // The password is a range of characters and is copied into a u16string here only to compare it.
  EXPECT_EQ(std::u16string(password->begin(), password->end()), u"s3cr\u00E9t!y");
  EXPECT_EQ(console.Row(0), u"  Master password: " + Repeat(u'*', 8));
  // FindRow answers -1 when no row holds the text, so none of the typed characters reached the
  // screen.
  EXPECT_EQ(console.FindRow(u"s3cr"), -1);
  EXPECT_EQ(console.Cursor().Top, 1);
}

// Enter with nothing typed gives a present but empty password. ESC gives none, yet it still leaves
// one asterisk per typed character and ends the line.
TEST(Prompts, PasswordEmptyIsAnArrayAndEscIsNone) {
  {
    ScriptedPlatform platform(80, 25);
    platform.console.QueueKeys(u"\r");
    const auto password = Program::ReadPassword(u"  Password: ");
    ASSERT_TRUE(password.has_value());
    EXPECT_TRUE(password->empty());
  }
  {
    ScriptedPlatform platform(80, 25);
    platform.console.QueueKeys(u"secret\x1B");
    EXPECT_FALSE(Program::ReadPassword(u"  Password: ").has_value());
    EXPECT_EQ(platform.console.Row(0), u"  Password: ******");
    EXPECT_EQ(platform.console.Cursor().Top, 1);
  }
}

// 1000 characters at 80 columns wrap over 13 rows (1000 / 80 rounded up), so counting asterisks
// over the first 20 rows catches them all and shows the length is not capped.
TEST(Prompts, PasswordOfAnyLengthIsTakenWhole) {
  ScriptedPlatform platform(80, 25);
  auto& console = platform.console;
  const std::u16string typed = Repeat(u'k', 1000);
  console.QueueKeys(typed + u"\r");

  const auto password = Program::ReadPassword(u"");

  ASSERT_TRUE(password.has_value());
  EXPECT_EQ(password->size(), 1000u);
  int asterisks = 0;
  for (int row = 0; row < 20; ++row)
    for (char16_t c : console.Row(row)) asterisks += c == u'*';
  EXPECT_EQ(asterisks, 1000);
}

// Keys to press, the expected answer (nullopt for ESC) and how many rejected keys drew a retry
// hint first.
struct YesNoCase {
  std::u16string keys;
  std::optional<bool> result;
  int retries;
};

// In "\r y" the Enter and the space are each rejected, giving two retries before y. In "5a\x1B"
// the 5 and the a are rejected before ESC cancels.
TEST(Prompts, YesNoTable) {
  const std::vector<YesNoCase> cases = {
      {u"y", true, 0},     {u"Y", true, 0},  {u"n", false, 0},     {u"N", false, 0},
      {u"\x1B", std::nullopt, 0}, {u"\r y", true, 2}, {u"5a\x1B", std::nullopt, 2},
  };
  for (const YesNoCase& c : cases) {
    ScriptedPlatform platform(80, 25);
    auto& console = platform.console;
    console.QueueKeys(c.keys);

    EXPECT_EQ(Program::PromptYesNo(u"  Remember? (Y/N): "), c.result);

    // Each retry: prompt row, Yellow hint row; then the final prompt row.
    for (int i = 0; i < c.retries; ++i) {
      EXPECT_EQ(console.Row(2 * i), u"  Remember? (Y/N):");
      EXPECT_EQ(console.Row(2 * i + 1), u"  Press Y, N, or ESC to cancel.");
      EXPECT_EQ(console.TextColor(2 * i + 1, u"  Press Y, N, or ESC to cancel."), ConsoleColor::Yellow);
    }
    EXPECT_EQ(console.Row(2 * c.retries), u"  Remember? (Y/N):");
    // Each retry takes two rows, so the cursor sits just below the final prompt row: row 1 with no
    // retries, row 5 after two.
    EXPECT_EQ(console.Cursor().Top, 2 * c.retries + 1);
    // The Yellow hint must not leave its colour set for later output.
    EXPECT_TRUE(IsDefaultColour(console));
  }
}

struct IntegerCase {
  std::u16string typed;
  std::optional<std::int32_t> result;  // nullopt: expect the retry line
};

TEST(Prompts, IntegerParsingWithinSixToTen) {
  const std::vector<IntegerCase> cases = {
      {u" 8 ", 8},      {u"+8", 8},        {u"08", 8},      {u"\u20038\u00A0", 8}, {u"", 6},        {u"    ", 6},
      {u"10", 10},      {u"6", 6},         {u"- 8", {}},     {u"+ 8", {}},       {u"8.0", {}},     {u"1e1", {}},
      {u"eight", {}},   {u"11", {}},       {u"5", {}},       {u"-8", {}},        {u"1,0", {}},     {u"+", {}},
      {u"-", {}},       {u"8 8", {}},      {u"\uFF18", {}},  {u"12345678901234567890", {}},
  };
  for (const IntegerCase& c : cases) {
    ScriptedPlatform platform(80, 25);
    auto& console = platform.console;
    console.QueueKeys(c.typed + u"\r7\r");

    const auto value = Program::PromptInteger(u"  Digits [6] (6-10): ", 6, 6, 10);

    const std::string name = Vorlane::Utf16ToUtf8(c.typed);
    if (c.result) {
      EXPECT_EQ(value, c.result) << name;
      // The two pending events are the unread 7 and Enter.
      EXPECT_EQ(console.PendingEvents(), 2u) << name;
    } else {
      EXPECT_EQ(value, 7) << name;
      EXPECT_EQ(console.Row(1), u"  Enter a number from 6 to 10.") << name;
      EXPECT_EQ(console.TextColor(1, u"  Enter a number from 6 to 10."), ConsoleColor::Yellow) << name;
      EXPECT_EQ(console.Row(2), u"  Digits [6] (6-10): 7") << name;
      EXPECT_EQ(console.Cursor().Top, 3) << name;
    }
  }
}

// Both ends of the int32 range work. INT_MIN typed exactly is accepted; one past INT_MAX is
// rejected rather than wrapped, and the hint prints both bounds in decimal.
TEST(Prompts, IntegerExtremesAndNegativeBounds) {
  {
    ScriptedPlatform platform(80, 25);
    platform.console.QueueKeys(u"-2147483648\r");
    EXPECT_EQ(Program::PromptInteger(u"", 0, INT_MIN, INT_MAX), INT_MIN);
  }
  {
    ScriptedPlatform platform(80, 25);
    platform.console.QueueKeys(u"2147483648\r2147483647\r");
    EXPECT_EQ(Program::PromptInteger(u"", 0, INT_MIN, INT_MAX), INT_MAX);
    EXPECT_EQ(platform.console.Row(1), u"  Enter a number from -2147483648 to 2147483647.");
  }
  {
    ScriptedPlatform platform(80, 25);
    platform.console.QueueKeys(u"0\r-3\r");
    // 0 lies above the maximum of -1, so the hint is drawn and -3 is taken on the retry.
    EXPECT_EQ(Program::PromptInteger(u"n: ", -1, -5, -1), -3);
    EXPECT_EQ(platform.console.Row(1), u"  Enter a number from -5 to -1.");
  }
}

// Enter alone returns the default even when it lies outside the range, as 0 does for 1 to 5.
TEST(Prompts, IntegerDefaultIsNotCheckedAndEscCancels) {
  {
    ScriptedPlatform platform(80, 25);
    platform.console.QueueKeys(u"\r");
    EXPECT_EQ(Program::PromptInteger(u"", 0, 1, 5), 0);
  }
  {
    ScriptedPlatform platform(80, 25);
    // 99 and 12 are both rejected, and ESC then cancels instead of a third number being typed.
    platform.console.QueueKeys(u"99\r12\x1B");
    EXPECT_EQ(Program::PromptInteger(u"", 6, 6, 10), std::nullopt);
    EXPECT_EQ(platform.console.Cursor().Top, 3);
  }
}

}  // namespace
