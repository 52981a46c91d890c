/*
 * Checks the new-vault password policy in two ways. A table drives the pure functions for score,
 * rule marks, meter text and meter colour. Scripted console runs of ReadNewVaultPassword then
 * check the drawn field: the prompt row, the meter and rules rows beneath it, the cursor left five
 * rows below the prompt, beeps on a refused Enter, clipping in narrow windows, and placement when
 * the field opens on the window's last row. Meter and Marks rebuild the expected row text, so both
 * kinds of test compare against one form.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "access/MasterPassword.h"
#include "access/PasswordPolicy.h"
#include "kit/ScriptedConsole.h"
#include "platform/Utf16.h"

namespace {

using Vorlane::ConsoleColor;
using Vorlane::ConsoleOp;
using Vorlane::ScriptedConsole;
using Vorlane::ScriptedPlatform;
namespace Key = Vorlane::ConsoleKey;

constexpr char16_t kFilled = u'\u25A0';
// The dot is used both for an empty meter cell and for an unmet rule's mark.
constexpr char16_t kDot = u'\u00B7';
constexpr char16_t kCheck = u'\u2713';
// Row() gives the empty field's row without this trailing space, so the Escape test compares a
// shortened prompt.
const std::u16string kPrompt = u"  Master password: ";

// Builds a 30-cell meter followed by the score as filled/6 out of 5. For example, Meter(12) gives
// 12 filled cells, 18 dots and "2/5". Callers pass 6 * score, so each point fills six cells.
std::u16string Meter(int filled) {
  return u"  Password policy: [" + std::u16string(static_cast<std::size_t>(filled), kFilled) +
         std::u16string(static_cast<std::size_t>(30 - filled), kDot) + u"] " + Vorlane::ToU16(filled / 6) + u"/5";
}

// Reads exactly five pattern characters, in the order length, upper, lower, digit, symbol. For
// example, "x.x.." gives a check before "14+" and before "a-z", and dots elsewhere.
std::u16string Marks(const char* pattern) {  // "xx..x": x met, . not
  auto mark = [&](int i) { return std::u16string(1, pattern[i] == 'x' ? kCheck : kDot); };
  return u"  " + mark(0) + u" 14+  " + mark(1) + u" A-Z  " + mark(2) + u" a-z  " + mark(3) + u" 0-9  " + mark(4) +
         u" symbol";
}

struct PolicyCase {
  const char* name;
  std::u16string password;
  // In every row of the table, the score equals the number of 'x' marks in rules.
  int score;
  const char* rules;  // length, upper, lower, digit, symbol
};

// One table for the rules, the score, the meter and its colours.
TEST(PasswordPolicy, RulesScoreMeterAndColours) {
  // Length counts UTF-16 units, so an emoji adds two: twelve characters plus one emoji reach
  // fourteen. A space, a superscript digit, a combining mark and an emoji all count as symbols.
  // Title-case, modifier and other letters meet neither the upper nor the lower rule.
  const std::vector<PolicyCase> cases = {
      {"nothing typed", u"", 0, "....."},
      {"fifteen, every class", u"Abcdefghijkl1!x", 5, "xxxxx"},
      {"fourteen lower-case", u"abcdefghijklmn", 2, "x.x.."},
      {"thirteen meeting the rest", u"Abcdefghij1!x", 4, ".xxxx"},
      {"space is the symbol", u"Abcdef 1234567", 5, "xxxxx"},
      {"accented upper, sharp s lower", u"\u00C9\u00DF", 2, ".xx.."},
      {"superscript two is a symbol", u"\u00B2", 1, "....x"},
      {"arabic-indic digit is a digit", u"\u0663", 1, "...x."},
      {"emoji: two units, a symbol", u"Abcdefghijk1\U0001F600", 5, "xxxxx"},
      {"emoji alone is two units", u"\U0001F600", 1, "....x"},
      {"title-case, modifier and other letters meet nothing", u"\u01C5\u02B0\u4E2D\u05D0", 0, "....."},
      {"fourteen other letters meet length only", std::u16string(14, u'\u4E2D'), 1, "x...."},
      {"combining mark is a symbol", u"e\u0301", 2, "..x.x"},
  };
  // Indexed by score from 0 to 5: 0 and 1 are Red, 2 and 3 Yellow, 4 White, 5 Green.
  const std::vector<ConsoleColor> colours = {ConsoleColor::Red,    ConsoleColor::Red,   ConsoleColor::Yellow,
                                             ConsoleColor::Yellow, ConsoleColor::White, ConsoleColor::Green};
  for (const PolicyCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::span<const char16_t> chars(c.password.data(), c.password.size());
    EXPECT_EQ(Program::GetPasswordPolicyScore(chars), c.score);
    EXPECT_EQ(Program::BuildPasswordPolicyRulesLine(Program::EvaluatePasswordPolicy(chars)), Marks(c.rules));
    EXPECT_EQ(Program::BuildPasswordPolicyMeterLine(c.score, 30), Meter(6 * c.score));
    EXPECT_EQ(Program::PasswordPolicyMeterColor(c.score), colours[static_cast<std::size_t>(c.score)]);
  }
  // Filled cells are score * width / 5, rounded to nearest: 2*7/5 = 2.8 gives 3 and 1*7/5 = 1.4
  // gives 1. Scores out of range clamp, so 9 fills all 30 cells and -1 fills none.
  EXPECT_EQ(Program::PasswordMeterFilledCells(2, 7), 3);  // 2.8
  EXPECT_EQ(Program::PasswordMeterFilledCells(1, 7), 1);  // 1.4
  EXPECT_EQ(Program::PasswordMeterFilledCells(9, 30), 30);
  EXPECT_EQ(Program::PasswordMeterFilledCells(-1, 30), 0);
}

std::u16string Text(const std::optional<Vorlane::SecureChars>& chars) {
  return chars ? std::u16string(chars->data(), chars->size()) : u"<none>";
}

// The field drawn from a known row; the rows it uses follow from it.
struct Field {
  // After the header line, the cursor's row is where ReadNewVaultPassword draws its prompt. The
  // meter sits one row below it and the rules two rows below.
  explicit Field(ScriptedConsole& console) : console(console) {}
  ScriptedConsole& console;
  int input = -1;
  std::optional<Vorlane::SecureChars> Run() {
    console.WriteLine(u"  Create Vault");
    input = console.Cursor().Top;
    return Program::ReadNewVaultPassword();
  }
};

TEST(NewVaultPasswordField, EmptyFieldShowsTheRedMeterAndDarkGrayRules) {
  ScriptedPlatform platform(80, 25);
  auto& console = platform.console;
  console.QueueKey(Key::Escape);
  Field field(console);
  EXPECT_FALSE(field.Run().has_value());
  // Nothing typed and Escape gives no password, yet the meter and rules are still drawn. Rows
  // three and four below stay blank, and the cursor ends at column 0, five rows down.
  EXPECT_EQ(console.Row(field.input), kPrompt.substr(0, kPrompt.size() - 1));
  EXPECT_EQ(console.Row(field.input + 1), Meter(0));
  EXPECT_EQ(console.TextColor(field.input + 1, Meter(0)), ConsoleColor::Red);
  EXPECT_EQ(console.TextColor(field.input + 2, Marks(".....")), ConsoleColor::DarkGray);
  EXPECT_EQ(console.Row(field.input + 3), u"");
  EXPECT_EQ(console.Row(field.input + 4), u"");
  EXPECT_EQ(console.Cursor().Left, 0);
  EXPECT_EQ(console.Cursor().Top, field.input + 5);
}

TEST(NewVaultPasswordField, AcceptsAFullScoreAndTurnsGreen) {
  ScriptedPlatform platform(80, 25);
  auto& console = platform.console;
  console.QueueKeys(u"Abcdefghijkl1!x\r");
  Field field(console);
  // Each typed character is echoed as one asterisk. A score of 5 turns both the meter and the
  // rules Green and accepts without a beep.
  EXPECT_EQ(Text(field.Run()), u"Abcdefghijkl1!x");
  EXPECT_EQ(console.Row(field.input), kPrompt + std::u16string(15, u'*'));
  EXPECT_EQ(console.TextColor(field.input + 1, Meter(30)), ConsoleColor::Green);
  EXPECT_EQ(console.TextColor(field.input + 2, Marks("xxxxx")), ConsoleColor::Green);
  EXPECT_EQ(console.Cursor().Top, field.input + 5);
  EXPECT_TRUE(console.Beeps().empty());
}

TEST(NewVaultPasswordField, EnterBelowFullScoreBeepsAndStaysInTheField) {
  ScriptedPlatform platform(80, 25);
  auto& console = platform.console;
  // Enter below score 5 beeps, keeps what was typed and goes on reading. The final "!" reaches 5,
  // so the three pieces come back as one password after two beeps.
  console.QueueKeys(u"abcdefghijklmn\r");  // score 2
  console.QueueKeys(u"A1\r");              // score 4: still refused
  console.QueueKeys(u"!\r");
  Field field(console);
  EXPECT_EQ(Text(field.Run()), u"abcdefghijklmnA1!");
  ASSERT_EQ(console.Beeps().size(), 2u);
  EXPECT_EQ(console.Beeps()[0].FrequencyHz, 500);
  EXPECT_EQ(console.Beeps()[0].DurationMs, 70);
}

TEST(NewVaultPasswordField, MeterFollowsEveryKeyBackspaceAndIgnoredKeys) {
  ScriptedPlatform platform(80, 25);
  auto& console = platform.console;
  // The key sequence runs like this. Backspace on an empty field changes nothing. Fourteen
  // characters meet length, lower and upper. The arrow, Tab, F1 and the DEL character leave the
  // text as it was. The last Backspace removes 'A', leaving 13 lower-case letters: score 1,
  // Meter(6), Red.
  console.QueueKey(Key::Backspace, u'\b');  // on the empty field: nothing
  console.QueueKeys(u"abcdefghijklmA");     // 14: length, lower, upper
  console.QueueKey(Key::LeftArrow);
  console.QueueKey(Key::Tab, u'\t');
  console.QueueKey(Key::F1);
  console.QueueKey(Key::None, u'\x7F');
  console.QueueKey(Key::Backspace, u'\b');  // drops "A" and the length
  console.QueueKey(Key::Escape);
  Field field(console);
  EXPECT_FALSE(field.Run().has_value());
  EXPECT_EQ(console.Row(field.input), kPrompt + std::u16string(13, u'*'));
  EXPECT_EQ(console.Row(field.input + 1), Meter(6));
  EXPECT_EQ(console.TextColor(field.input + 1, Meter(6)), ConsoleColor::Red);
  EXPECT_EQ(console.Row(field.input + 2), Marks("..x.."));
}

TEST(NewVaultPasswordField, SurrogatePairIsTwoUnitsAndASymbol) {
  ScriptedPlatform platform(80, 25);
  auto& console = platform.console;
  console.QueueKeys(u"Abcdefghijk1\U0001F600\r");
  Field field(console);
  EXPECT_EQ(Text(field.Run()), u"Abcdefghijk1\U0001F600");
  // The emoji echoes as two asterisks: 12 + 2 = 14.
  EXPECT_EQ(console.Row(field.input), kPrompt + std::u16string(14, u'*'));
}

TEST(NewVaultPasswordField, RefusedBeepThatFailsIsSkipped) {
  ScriptedPlatform platform(80, 25);
  auto& console = platform.console;
  // A beep that fails is not replaced by a bell, and the refused Enter still leaves the field
  // reading, so the text after it joins the password.
  console.FailAlways(ConsoleOp::Beep);
  console.QueueKeys(u"a\rAbcdefghijk1!\r");
  Field field(console);
  EXPECT_EQ(Text(field.Run()), u"aAbcdefghijk1!");
  EXPECT_TRUE(console.Bells().empty());
}

// Wider than the row: asterisks stop short of the last column, so nothing
// wraps into the status rows, and every character is still taken.
TEST(NewVaultPasswordField, LongPasswordNeverSpillsIntoTheStatusRows) {
  // The prompt takes 19 columns, so in a 30-column window exactly 10 asterisks fit in columns 19
  // to 28. The trailing "\b" removes "x", leaving 28 characters.
  ScriptedPlatform platform(30, 25);
  auto& console = platform.console;
  console.QueueKeys(u"Abcdefghijklmnopqrstuvwxyz1!x\b\r");
  Field field(console);
  EXPECT_EQ(Text(field.Run()), u"Abcdefghijklmnopqrstuvwxyz1!");
  EXPECT_EQ(console.Row(field.input), kPrompt + std::u16string(10, u'*'));
  EXPECT_EQ(console.Row(field.input + 1), Meter(30).substr(0, 29));
  EXPECT_EQ(console.Row(field.input + 2), Marks("xxxxx").substr(0, 28));  // its 29th cell is a blank
  EXPECT_EQ(console.Row(field.input + 3), u"");
}

struct BottomCase {
  const char* name;
  int bufferHeight;  // 25: the buffer ends where the window ends and scrolls its content up
};

// Opened on the window's last row, the field's line ends scroll: the window
// down the buffer, or the buffer's content up when the buffer ends there too.
// The status rows must still be the two rows below the prompt.
TEST(NewVaultPasswordField, StatusRowsStayRightWhenOpenedAtTheBottom) {
  // A buffer of 102400 rows lets the window move down. A buffer of 25 rows makes its content
  // scroll up instead.
  for (const BottomCase& c : std::vector<BottomCase>{{"tall buffer", 102400}, {"buffer as tall as the window", 25}}) {
    SCOPED_TRACE(c.name);
    ScriptedPlatform platform(80, 25, c.bufferHeight);
    auto& console = platform.console;
    // Twenty-four lines fill rows 0 to 23, so the prompt opens on the window's last row.
    for (int i = 0; i < 24; ++i) console.WriteLine(u"  line " + Vorlane::ToU16(i));
    console.QueueKeys(u"abcdefghijklmn");
    console.QueueKey(Key::Backspace, u'\b');
    console.QueueKeys(u"nA1!\r");
    EXPECT_EQ(Text(Program::ReadNewVaultPassword()), u"abcdefghijklmnA1!");
    const int prompt = console.FindRow(kPrompt);
    ASSERT_GE(prompt, 0);
    EXPECT_EQ(console.Row(prompt), kPrompt + std::u16string(17, u'*'));
    EXPECT_EQ(console.Row(prompt - 1), u"  line 23");
    EXPECT_EQ(console.Row(prompt + 1), Meter(30));
    EXPECT_EQ(console.Row(prompt + 2), Marks("xxxxx"));
    EXPECT_EQ(console.TextColor(prompt + 2, Marks("xxxxx")), ConsoleColor::Green);
    EXPECT_EQ(console.Cursor().Top, prompt + 5);
    EXPECT_EQ(console.Cursor().Left, 0);
    // The meter text appears once in the whole buffer, so scrolling left no stale copy behind.
    EXPECT_EQ(console.BufferText().find(u"Password policy"), console.BufferText().rfind(u"Password policy"));
  }
}

}  // namespace
