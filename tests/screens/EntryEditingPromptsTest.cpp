/*
 * Tests the three prompt helpers: the algorithm menu, the numbered entry picker and the
 * automatic-save status line. Each test queues keystrokes on a scripted console, calls one Program
 * function and then reads back the rows, colours, cursor, leftover events and recorded sleeps.
 * Most cases build their own 80x25 ScriptedPlatform so that rows are counted from an empty screen.
 * Tests without one use the console that the shared Fixture provides. Cases that add entries clear
 * Program::s_entries themselves, because the fixture is not rebuilt between loop iterations.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "EntryEditingTestSupport.h"
#include "platform/Utf16.h"
#include "screens/EntryPrompts.h"
#include "support/EntryBuilder.h"

namespace {

using TestSupport::TestEntry;

using namespace EditingTest;
using Vorlane::ConsoleColor;

class EntryEditingPrompts : public Fixture {};

TEST_F(EntryEditingPrompts, AlgorithmPromptListsChoicesAndMapsTheAnswer) {
  // When editing is true the prompt labels the value "current", otherwise "default". The answer is
  // typed before Enter, and prompt is the whole echoed row that is expected.
  struct Case {
    Program::TotpAlgorithm current;
    bool editing;
    std::u16string answer;
    Program::TotpAlgorithm expected;
    std::u16string prompt;  // the prompt row with its echo
  };
  // A blank or all-space answer returns the passed value unchanged, even the out-of-range value 7,
  // whose label falls back to SHA-1. Spaces around a digit are ignored, so " 1 " maps to Sha1
  // while the echo keeps the leading space.
  const std::vector<Case> cases{
      {Program::TotpAlgorithm::Sha256, true, u"", Program::TotpAlgorithm::Sha256, u"  Select [current: SHA-256]:"},
      {Program::TotpAlgorithm::Sha512, false, u"  ", Program::TotpAlgorithm::Sha512, u"  Select [default: SHA-512]:"},
      {Program::TotpAlgorithm::Sha1, true, u"", Program::TotpAlgorithm::Sha1, u"  Select [current: SHA-1]:"},
      {static_cast<Program::TotpAlgorithm>(7), false, u"", static_cast<Program::TotpAlgorithm>(7), u"  Select [default: SHA-1]:"},
      {Program::TotpAlgorithm::Sha512, false, u" 1 ", Program::TotpAlgorithm::Sha1, u"  Select [default: SHA-512]:  1"},
      {Program::TotpAlgorithm::Sha1, true, u"2", Program::TotpAlgorithm::Sha256, u"  Select [current: SHA-1]: 2"},
      {Program::TotpAlgorithm::Sha1, false, u"3", Program::TotpAlgorithm::Sha512, u"  Select [default: SHA-1]: 3"},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh scripted platform, so the menu always starts at row 0 and the cursor
    // check has a fixed target.
    Vorlane::ScriptedPlatform local(80, 25);
    local.console.QueueKeys(c.answer + u"\r");

    const std::optional<Program::TotpAlgorithm> result = Program::PromptAlgorithm(c.current, c.editing);

    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, c.expected);
    // Layout: a blank row 0, the heading and three choices on rows 1-4, and the prompt on row 5.
    // Enter leaves the cursor on row 6.
    EXPECT_EQ(local.console.Row(0), u"");
    EXPECT_EQ(local.console.Row(1), u"  Algorithm:");
    EXPECT_EQ(local.console.Row(2), u"    1. SHA-1");
    EXPECT_EQ(local.console.Row(3), u"    2. SHA-256");
    EXPECT_EQ(local.console.Row(4), u"    3. SHA-512");
    EXPECT_EQ(local.console.Row(5), c.prompt);
    EXPECT_EQ(local.console.Cursor().Top, 6);
  }
}

TEST_F(EntryEditingPrompts, AlgorithmPromptAsksAgainOnTheNextLineAndEscCancels) {
  // "4", "SHA-1" and "12" are each refused. Only a single digit from 1 to 3 is accepted, so every
  // refusal re-prompts until Esc cancels.
  console.QueueKeys(u"4\rSHA-1\r12\r");
  console.QueueKey(Vorlane::ConsoleKey::Escape);

  EXPECT_FALSE(Program::PromptAlgorithm(Program::TotpAlgorithm::Sha1, false).has_value());

  const std::vector<std::u16string> expected{
      u"  Select [default: SHA-1]: 4",     u"  Choose 1, 2, or 3.", u"  Select [default: SHA-1]: SHA-1",
      u"  Choose 1, 2, or 3.",             u"  Select [default: SHA-1]: 12", u"  Choose 1, 2, or 3.",
      u"  Select [default: SHA-1]:",       u""};
  // Each retry goes on its own new line: a prompt row, then the warning row under it. Row 12 stays
  // blank after the Esc.
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(console.Row(5 + static_cast<int>(i)), expected[i]) << i;
  // The warnings sit on rows 6, 8 and 10, between the four prompt rows 5, 7, 9 and 11.
  for (int row : {6, 8, 10}) EXPECT_EQ(console.TextColor(row, u"  Choose 1, 2, or 3."), ConsoleColor::Yellow);
  // Zero pending events shows that every queued answer was read, including the final Esc.
  EXPECT_EQ(console.PendingEvents(), 0u);
}

TEST_F(EntryEditingPrompts, EntryIndexScreenListsEveryEntryAndReadsOneAnswer) {
  struct Case {
    std::u16string answer;  // "\x1b" for Esc
    std::optional<std::int32_t> expected;
  };
  // A 1-based answer maps to a 0-based index, so "+3" gives 2. Zero, negative, beyond-the-count,
  // non-numeric, empty, overflowing, fractional and Esc answers all give nullopt.
  const std::vector<Case> cases{
      {u"1", 0},         {u" 2 ", 1},      {u"+3", 2},       {u"0", std::nullopt},
      {u"-1", std::nullopt}, {u"4", std::nullopt}, {u"two", std::nullopt}, {u"", std::nullopt},
      {u"99999999999", std::nullopt}, {u"1.5", std::nullopt}, {u"\x1b", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Vorlane::Utf16ToUtf8(c.answer));
    Vorlane::ScriptedPlatform local(80, 25);
    // AddThreeEntries fills Program::s_entries with Alpha, Beta and Gamma, which the list rows
    // below rely on.
    AddThreeEntries();
    local.console.WriteLine(u"previous screen");
    local.console.QueueKeys(c.answer == u"\x1b" ? c.answer : c.answer + u"\r");
    local.console.QueueKeys(u"5\r");  // never read: there is no second try

    EXPECT_EQ(Program::PromptForEntryIndex(u"Delete which entry"), c.expected);

    // The picker clears the screen first, so the line written before it must be gone.
    EXPECT_EQ(local.console.FindRow(u"previous screen"), -1);
    // 34 spaces centre the 12-character title in 80 columns: (80 - 12) / 2 = 34.
    EXPECT_EQ(local.console.Row(2), std::u16string(34, u' ') + u"SELECT ENTRY");
    EXPECT_EQ(local.console.Row(4), u"  1. Alpha");
    EXPECT_EQ(local.console.Row(5), u"  2. Beta");
    EXPECT_EQ(local.console.Row(6), u"  3. Gamma");
    EXPECT_EQ(local.console.Row(7), u"");
    // Only the first 47 characters are compared, because the echoed answer after the prompt
    // differs from case to case.
    EXPECT_EQ(local.console.Row(8).substr(0, 47), u"  Delete which entry (1-3, 0 or ESC to cancel):");
    // Two events left ("5" and Enter) prove that exactly one answer was read, whether it ended
    // with Enter or with Esc.
    EXPECT_EQ(local.console.PendingEvents(), 2u);
    // The entries are cleared so that the next case's AddThreeEntries starts from an empty list.
    Program::s_entries.clear();
  }
}

TEST_F(EntryEditingPrompts, EntryIndexScreenShowsLongNamesWhole) {
  // A 93-character name is used. "  1. " plus 75 characters fills the 80 columns of row 4, and the
  // last 18 characters wrap onto row 5 instead of being cut.
  const std::u16string name = std::u16string(90, u'n') + u"END";
  Program::s_entries.push_back(TestEntry(name).Secret({1}).Build());
  console.QueueKeys(u"1\r");

  EXPECT_EQ(Program::PromptForEntryIndex(u"Modify which entry"), 0);

  EXPECT_EQ(console.Row(4), u"  1. " + name.substr(0, 75));
  EXPECT_EQ(console.Row(5), name.substr(75));
}

TEST_F(EntryEditingPrompts, ChangeStatusFollowsAutomaticSave) {
  // s_automaticSave chooses which of the two texts appears: the first in green or the second in
  // yellow, both on row 5, followed by a single sleep of 500.
  for (bool automatic : {true, false}) {
    Vorlane::ScriptedPlatform local(80, 25);
    Program::s_automaticSave = automatic;

    Program::ShowChangeStatus(u"Saved text.", u"Unsaved text.");

    const std::u16string text = automatic ? u"  Saved text." : u"  Unsaved text.";
    EXPECT_EQ(local.console.Row(5), text);
    EXPECT_EQ(local.console.TextColor(5, text), automatic ? ConsoleColor::Green : ConsoleColor::Yellow);
    EXPECT_EQ(local.clock.Sleeps(), std::vector<int>{500});
  }
}

}  // namespace
