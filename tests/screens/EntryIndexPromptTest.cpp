#include "screens/EntryIndexPrompt.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "../vault/VaultTestSupport.h"
#include "kit/ScriptedConsole.h"
#include "vault/AppState.h"

namespace {

using Program::PromptForEntryIndexInline;

constexpr int kRow = 10;
const std::u16string kPrompt = u"  Reveal entry (1-3, ESC cancels): ";

class EntryIndexPromptTest : public ::testing::Test {
 protected:
  EntryIndexPromptTest() {
    VaultTest::ResetAppState();
    for (const char16_t* name : {u"A", u"B", u"C"}) Program::s_entries.push_back(VaultTest::MakeEntry(name, {1, 2, 3}));
    // Neighbours that must survive, and old text on the prompt's row.
    console.WriteRowCharacters(kRow - 1, u"above");
    console.WriteRowCharacters(kRow, u"old text on the prompt row");
    console.WriteRowCharacters(kRow + 1, u"below");
    console.SetCursorPosition(5, 3);
  }
  ~EntryIndexPromptTest() override { VaultTest::ResetAppState(); }

  Vorlane::ScriptedPlatform platform{80, 25};
  Vorlane::ScriptedConsole& console = platform.console;
};

TEST_F(EntryIndexPromptTest, AnswersAndRetriesOnTheSameRow) {
  struct Case {
    std::u16string keys;
    std::optional<std::int32_t> result;
  };
  const Case cases[] = {
      {u"2\r", 1},
      {u" 3 \r", 2},
      {u"+1\r", 0},
      {u"01\r", 0},
      {u"\x1b", std::nullopt},
      {u"2\x1b", std::nullopt},  // Esc wins over what was typed
      // Zero, out of range, negative, blank, text, decimals, a 20-digit number: asked again.
      {u"0\r4\r-1\r\r   \rabc\r1.0\r99999999999999999999\r3\r", 2},
      {u"9\r\x1b", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Vorlane::Utf16ToUtf8(c.keys));
    console.QueueKeys(c.keys);
    EXPECT_EQ(PromptForEntryIndexInline(u"Reveal entry", kRow), c.result);
    EXPECT_EQ(console.PendingEvents(), 0u);
    EXPECT_EQ(console.Row(kRow), u"");
    EXPECT_EQ(console.Row(kRow - 1), u"above");
    EXPECT_EQ(console.Row(kRow + 1), u"below") << "no message below the row";
    EXPECT_EQ(console.Cursor().Left, 0);
    EXPECT_EQ(console.Cursor().Top, kRow);
    console.WriteRowCharacters(kRow, u"old text on the prompt row");
  }
}

TEST_F(EntryIndexPromptTest, ThePromptReplacesTheRowAndARetryStartsItAfresh) {
  console.QueueKeys(u"12");
  EXPECT_THROW(PromptForEntryIndexInline(u"Reveal entry", kRow), Vorlane::ScriptExhaustedError);
  EXPECT_EQ(console.Row(kRow), kPrompt + u"12");

  console.QueueKeys(u"\r7");  // 12 is out of range: the same row asks again
  EXPECT_THROW(PromptForEntryIndexInline(u"Reveal entry", kRow), Vorlane::ScriptExhaustedError);
  EXPECT_EQ(console.Row(kRow), kPrompt + u"7");
  EXPECT_EQ(console.Row(kRow + 1), u"below");
}

// However long the answer, every row it ran onto is blank afterwards, the
// last column too, and a window it scrolled comes back. On the window's last
// row (24) a wrapping answer scrolls the window.
TEST_F(EntryIndexPromptTest, ALongAnswerLeavesEveryRowItReachedBlank) {
  for (int row : {kRow, 24}) {
    for (const std::u16string& end : {std::u16string(u"\r\x1b"), std::u16string(u"\x1b"), std::u16string(u"\r2\r")}) {
      SCOPED_TRACE(testing::Message() << "row " << row << ", " << Vorlane::Utf16ToUtf8(end));
      Vorlane::ScriptedPlatform local(80, 25);
      local.console.WriteRowCharacters(row - 1, u"above");
      local.console.QueueKeys(std::u16string(100, u'x') + end);

      PromptForEntryIndexInline(u"Reveal entry", row);

      EXPECT_EQ(local.console.PendingEvents(), 0u);
      EXPECT_EQ(local.console.Row(row - 1), u"above");
      for (int r = row; r < row + 4; ++r) EXPECT_EQ(local.console.Row(r), u"") << "row " << r;
      EXPECT_EQ(local.console.CurrentWindowTop(), 0);
      EXPECT_EQ(local.console.Cursor().Left, 0);
      EXPECT_EQ(local.console.Cursor().Top, row);
    }
  }
}

TEST_F(EntryIndexPromptTest, RowWritesThatFailAreIgnored) {
  console.FailNthCall(Vorlane::ConsoleOp::SetCursorPosition, 1);
  console.FailNthCall(Vorlane::ConsoleOp::Write, 3);  // the spaces blanking the row after "5"
  console.QueueKeys(u"5\r2\r");
  EXPECT_EQ(PromptForEntryIndexInline(u"Reveal entry", kRow), 1);
}

}  // namespace
