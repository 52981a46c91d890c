/*
 * Tests the add, modify and delete entry dialogues against Program::s_entries and the fixture's
 * scripted console. The tests cover trimming and defaults, decoding the Base32 secret after
 * separators are dropped, screen layout and colours, and cancelling at every prompt. They also
 * cover re-asking on out-of-range answers and refusing bad secrets, over-long secrets and entries
 * past the vault limit. Secrets are SecretBuffer values compared as handles: equality means the
 * entry kept the same buffer, and AllZero on a kept copy shows the program zeroed a buffer it
 * dropped. Loops that need a clean state call TearDown and SetUp by hand, because TEST_F runs the
 * fixture only once per test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EntryEditingTestSupport.h"
#include "screens/EntryEditing.h"
#include "support/EntryBuilder.h"
#include "vault/AppState.h"
#include "vault/VaultContents.h"

namespace {

using TestSupport::TestEntry;

using namespace EditingTest;
using Program::s_entries;
using Vorlane::ConsoleColor;

class EntryEditing : public Fixture {};

// Every text answer has its outer spaces removed. The secret also loses inner spaces and hyphens
// before decoding, and the algorithm answer "2" maps to Sha256.
TEST_F(EntryEditing, AddTakesEveryFieldTrimmedAndDecodesTheCleanedSecret) {
  Answer({u"  GitHub  ", u" GitHub Inc ", u" me@example.com ", u" jbsw y3dp-ehpk 3pxp ", u"2", u"8", u"60",
          u"  a note "});

  Program::AddEntry();

  ASSERT_EQ(s_entries.size(), 1u);
  const Program::TotpEntry& entry = s_entries[0];
  EXPECT_EQ(entry.Name(), u"GitHub");
  EXPECT_EQ(entry.Issuer(), u"GitHub Inc");
  EXPECT_EQ(entry.AccountName(), u"me@example.com");
  EXPECT_EQ(BytesOf(entry.SecretBytes()), kHelloBytes);
  EXPECT_EQ(entry.Algorithm(), Program::TotpAlgorithm::Sha256);
  EXPECT_EQ(entry.Digits(), 8);
  EXPECT_EQ(entry.PeriodSeconds(), 60);
  EXPECT_EQ(entry.Notes(), u"a note");
  // No events are left: all eight answers were read and nothing more.
  EXPECT_EQ(console.PendingEvents(), 0u);
}

TEST_F(EntryEditing, AddWithOnlyTheRequiredFieldsTakesTheDefaultsAndAppends) {
  AddThreeEntries();
  // Empty answers give SHA-1, 6 digits and 30 seconds. The new entry goes after Gamma, at index 3.
  Answer({u"Delta", u"", u"", u"MZXW6", u"", u"", u"", u""});

  Program::AddEntry();

  ASSERT_EQ(s_entries.size(), 4u);
  EXPECT_EQ(s_entries[2].Name(), u"Gamma");
  const Program::TotpEntry& entry = s_entries[3];
  EXPECT_EQ(entry.Name(), u"Delta");
  EXPECT_EQ(entry.Issuer(), u"");
  EXPECT_EQ(entry.AccountName(), u"");
  EXPECT_EQ(BytesOf(entry.SecretBytes()), (std::vector<std::uint8_t>{'f', 'o', 'o'}));
  EXPECT_EQ(entry.Algorithm(), Program::TotpAlgorithm::Sha1);
  EXPECT_EQ(entry.Digits(), 6);
  EXPECT_EQ(entry.PeriodSeconds(), 30);
  EXPECT_EQ(entry.Notes(), u"");
}

// Esc at the last prompt also shows the whole dialogue as drawn up to there.
TEST_F(EntryEditing, AddScreenLayoutAndEscAtNotesAddsNothing) {
  // Seven answers fill every prompt before Notes, so the Esc lands on Notes.
  Answer({u"GitHub", u"", u"me", u"JBSWY3DPEHPK3PXP", u"2", u"8", u"60"});
  Escape();

  Program::AddEntry();

  EXPECT_TRUE(s_entries.empty());
  const std::vector<std::u16string> expected{
      u"",
      std::u16string(36, u' ') + u"VORLANE",
      std::u16string(33, u' ') + u"ADD TOTP ENTRY",
      u"",
      u"  ESC cancels at any prompt.",
      u"  Press ENTER on optional fields to leave them empty/default.",
      u"",
      u"  Display name *: GitHub",
      u"  Issuer / service (e.g. GitHub):",
      u"  Account / username / email: me",
      u"  Base32 secret *: JBSWY3DPEHPK3PXP",
      u"",
      u"  Algorithm:",
      u"    1. SHA-1",
      u"    2. SHA-256",
      u"    3. SHA-512",
      u"  Select [default: SHA-1]: 2",
      u"  Digits [6] (6-10): 8",
      u"  Period seconds [30] (5-300): 60",
      u"  Notes:",
      u"",
  };
  for (std::size_t row = 0; row < expected.size(); ++row)
    EXPECT_EQ(console.Row(static_cast<int>(row)), expected[row]) << "row " << row;
  EXPECT_EQ(console.TextColor(4, u"  ESC cancels at any prompt."), ConsoleColor::DarkGray);
  EXPECT_EQ(console.TextColor(5, u"  Press ENTER on optional fields"), ConsoleColor::DarkGray);
  EXPECT_EQ(console.TextColor(7, u"  Display name *: GitHub"), ConsoleColor::Gray);
  // No sleep was recorded, because cancelling shows no status screen.
  EXPECT_TRUE(platform.clock.Sleeps().empty());
}

// One cancellation scenario: the flow to run, the answers each followed by Enter, and the last
// keys.
struct EscCase {
  Flow flow;
  std::vector<std::u16string> answers;  // typed before Esc (or before the final key for Delete)
  std::u16string finalKeys;             // empty: Esc
};

// Automatic save is on and the vault is not unlocked: a save attempted by
// mistake would show an error, and a change would show a status screen.
TEST_F(EntryEditing, EscOrRefusalAtEveryPromptChangesNothing) {
  const std::vector<std::u16string> addAnswers{u"New", u"Issuer", u"Account", u"MZXW6", u"3", u"7", u"45"};
  const std::vector<std::u16string> modifyAnswers{u"Renamed", u"Issuer", u"Account", u"MZXW6", u"3", u"7", u"45"};
  std::vector<EscCase> cases;
  for (std::size_t k = 0; k <= addAnswers.size(); ++k)
    cases.push_back({Flow::Add, {addAnswers.begin(), addAnswers.begin() + static_cast<std::ptrdiff_t>(k)}, u""});
  cases.push_back({Flow::Modify, {}, u""});
  for (std::size_t k = 0; k <= modifyAnswers.size(); ++k) {
    std::vector<std::u16string> answers{u"2"};
    answers.insert(answers.end(), modifyAnswers.begin(), modifyAnswers.begin() + static_cast<std::ptrdiff_t>(k));
    cases.push_back({Flow::Modify, answers, u""});
  }
  cases.push_back({Flow::Delete, {}, u""});
  cases.push_back({Flow::Delete, {u"2"}, u""});
  for (std::u16string key : {u"n", u"N", u"\r", u"x", u"1", u" "}) cases.push_back({Flow::Delete, {u"2"}, key});

  for (const EscCase& c : cases) {
    SCOPED_TRACE(std::string(FlowName(c.flow)) + " after " + std::to_string(c.answers.size()) + " answers");
    // The fixture is rebuilt so that each case starts with empty entries and default settings.
    TearDown();
    SetUp();
    Vorlane::ScriptedPlatform local(80, 25);
    AddThreeEntries();
    // The three buffers are captured so the checks can show that no entry was given a new buffer
    // and none was zeroed.
    const std::vector<Program::SecretBuffer> before{s_entries[0].SecretBytes(), s_entries[1].SecretBytes(),
                                           s_entries[2].SecretBytes()};
    // Automatic save is on without an unlocked vault, so any save that did run would leave an
    // "Error" row.
    Program::s_automaticSave = true;
    for (const std::u16string& answer : c.answers) {
      local.console.QueueKeys(answer);
      local.console.QueueKey(Vorlane::ConsoleKey::Enter);
    }
    if (c.finalKeys.empty())
      local.console.QueueKey(Vorlane::ConsoleKey::Escape);
    else
      local.console.QueueKeys(c.finalKeys);

    RunFlow(c.flow);

    ASSERT_EQ(s_entries.size(), 3u);
    EXPECT_EQ(s_entries[1].Name(), u"Beta");
    EXPECT_EQ(s_entries[1].Issuer(), u"Beta Inc");
    EXPECT_EQ(s_entries[1].Digits(), 8);
    EXPECT_EQ(s_entries[1].PeriodSeconds(), 60);
    EXPECT_EQ(s_entries[1].Algorithm(), Program::TotpAlgorithm::Sha256);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(s_entries[i].SecretBytes(), before[i]);
      EXPECT_EQ(BytesOf(s_entries[i].SecretBytes()), std::vector<std::uint8_t>(3, static_cast<std::uint8_t>(i + 1)));
    }
    EXPECT_EQ(local.console.FindRow(u"Error"), -1);
    EXPECT_TRUE(local.clock.Sleeps().empty());
    // Zero pending events shows the flow read every queued key, including the final one.
    EXPECT_EQ(local.console.PendingEvents(), 0u);
  }
}

TEST_F(EntryEditing, AddRefusesBlankNameAndInvalidSecretsBeforeAnyFurtherPrompt) {
  struct Case {
    std::vector<std::u16string> answers;
    std::u16string error;
  };
  const std::u16string noName = u"  Error: Display name is required.";
  const std::u16string badSecret = u"  Error: A valid Base32 secret is required.";
  // A blank name is refused first. A secret is refused when it is empty, when nothing is left
  // after the separators are dropped, when it is padding only, when it is too short for one byte,
  // when it holds characters outside Base32, or when it has padding before the end.
  const std::vector<Case> cases{
      {{u""}, noName},
      {{u"   "}, noName},
      {{u"N", u"", u"", u""}, badSecret},
      {{u"N", u"", u"", u" - - "}, badSecret},
      {{u"N", u"", u"", u"===="}, badSecret},
      {{u"N", u"", u"", u"A"}, badSecret},      // five bits: no whole byte
      {{u"N", u"", u"", u"abc!"}, badSecret},
      {{u"N", u"", u"", u"MZ=XW6"}, badSecret},  // padding only at the end
      {{u"N", u"", u"", u"18"}, badSecret},      // 1 and 8 are not Base32 digits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(Vorlane::Utf16ToUtf8(c.answers.back())));
    Vorlane::ScriptedPlatform local(80, 25);
    for (const std::u16string& answer : c.answers) {
      local.console.QueueKeys(answer);
      local.console.QueueKey(Vorlane::ConsoleKey::Enter);
    }
    local.console.QueueKeys(u"q1");  // the key for WaitForBack, then one that must stay unread

    Program::AddEntry();

    EXPECT_TRUE(s_entries.empty());
    const int errorRow = local.console.FindRow(c.error);
    ASSERT_GE(errorRow, 0);
    EXPECT_EQ(local.console.Row(errorRow), c.error);
    EXPECT_EQ(local.console.TextColor(errorRow, c.error), ConsoleColor::Red);
    EXPECT_EQ(local.console.Row(errorRow + 2), u"  Press any key to return...");
    // No Algorithm row appears, because the refusal stops the dialogue before the later prompts.
    EXPECT_EQ(local.console.FindRow(u"Algorithm:"), -1);
    EXPECT_EQ(local.console.PendingEvents(), 1u);
  }
}

TEST_F(EntryEditing, AlgorithmDigitsAndPeriodAskAgainUntilAnswerIsInRange) {
  // Refused answers are "4" and "SHA-256" for the algorithm, 5, 11 and "x" for digits, and 4 and
  // 301 for the period. The accepted ones are 3, 10 and 5, the edges of the 6-10 and 5-300 ranges.
  Answer({u"N", u"", u"", u"MZXW6", u"4", u"SHA-256", u"3", u"5", u"11", u"x", u"10", u"4", u"301", u"5", u"note"});

  Program::AddEntry();

  ASSERT_EQ(s_entries.size(), 1u);
  EXPECT_EQ(s_entries[0].Algorithm(), Program::TotpAlgorithm::Sha512);
  EXPECT_EQ(s_entries[0].Digits(), 10);
  EXPECT_EQ(s_entries[0].PeriodSeconds(), 5);
  // The status screen has replaced the dialogue; run it again up to the notes to read the retries.
  Vorlane::ScriptedPlatform local(80, 60);
  local.console.QueueKeys(u"N\r\r\rMZXW6\r4\rSHA-256\r3\r5\r11\rx\r10\r4\r301\r5\r");
  local.console.QueueKey(Vorlane::ConsoleKey::Escape);
  Program::AddEntry();
  const int select = local.console.FindRow(u"  Select [default: SHA-1]: 4");
  ASSERT_GE(select, 0);
  const std::vector<std::u16string> expected{
      u"  Select [default: SHA-1]: 4",
      u"  Choose 1, 2, or 3.",
      u"  Select [default: SHA-1]: SHA-256",
      u"  Choose 1, 2, or 3.",
      u"  Select [default: SHA-1]: 3",
      u"  Digits [6] (6-10): 5",
      u"  Enter a number from 6 to 10.",
      u"  Digits [6] (6-10): 11",
      u"  Enter a number from 6 to 10.",
      u"  Digits [6] (6-10): x",
      u"  Enter a number from 6 to 10.",
      u"  Digits [6] (6-10): 10",
      u"  Period seconds [30] (5-300): 4",
      u"  Enter a number from 5 to 300.",
      u"  Period seconds [30] (5-300): 301",
      u"  Enter a number from 5 to 300.",
      u"  Period seconds [30] (5-300): 5",
      u"  Notes:",
  };
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(local.console.Row(select + static_cast<int>(i)), expected[i]) << i;
  // The algorithm warnings are at offsets 1 and 3. Offsets 6 and 13 are the first digits warning
  // and the first period warning.
  for (int offset : {1, 3})
    EXPECT_EQ(local.console.TextColor(select + offset, u"  Choose 1, 2, or 3."), ConsoleColor::Yellow);
  for (int offset : {6, 13})
    EXPECT_EQ(local.console.TextColor(select + offset, u"  Enter a number from"), ConsoleColor::Yellow);
  EXPECT_EQ(s_entries.size(), 1u);
}

TEST_F(EntryEditing, ModifyWithEnterEverywhereKeepsEveryValueAndTheSameBuffer) {
  AddThreeEntries();
  const Program::SecretBuffer secret = s_entries[1].SecretBytes();
  // "2" picks Beta, and eight Enters keep every field, including the secret buffer itself.
  Answer({u"2", u"", u"", u"", u"", u"", u"", u"", u""});

  Program::ModifyEntry();

  ASSERT_EQ(s_entries.size(), 3u);
  const Program::TotpEntry& entry = s_entries[1];
  EXPECT_EQ(entry.Name(), u"Beta");
  EXPECT_EQ(entry.Issuer(), u"Beta Inc");
  EXPECT_EQ(entry.AccountName(), u"beta@example.com");
  EXPECT_EQ(entry.SecretBytes(), secret);
  EXPECT_EQ(BytesOf(secret), (std::vector<std::uint8_t>{2, 2, 2}));
  EXPECT_EQ(entry.Digits(), 8);
  EXPECT_EQ(entry.PeriodSeconds(), 60);
  EXPECT_EQ(entry.Algorithm(), Program::TotpAlgorithm::Sha256);
  EXPECT_EQ(entry.Notes(), u"beta note");
}

TEST_F(EntryEditing, ModifyReplacesTypedFieldsAndKeepsTheBufferWhenTheSecretIsOnlySeparators) {
  AddThreeEntries();
  const Program::SecretBuffer secret = s_entries[1].SecretBytes();
  // Issuer "empty" is stored literally. An all-space account keeps its old value. " - - " is only
  // separators, so it counts as no new secret and the buffer is kept.
  Answer({u"2", u" Beta Two ", u"empty", u"   ", u" - - ", u"3", u"10", u"300", u"  new note "});

  Program::ModifyEntry();

  const Program::TotpEntry& entry = s_entries[1];
  EXPECT_EQ(entry.Name(), u"Beta Two");
  EXPECT_EQ(entry.Issuer(), u"empty");  // the word is a value like any other
  EXPECT_EQ(entry.AccountName(), u"beta@example.com");
  EXPECT_EQ(entry.SecretBytes(), secret);
  EXPECT_EQ(BytesOf(secret), (std::vector<std::uint8_t>{2, 2, 2}));
  EXPECT_EQ(entry.Algorithm(), Program::TotpAlgorithm::Sha512);
  EXPECT_EQ(entry.Digits(), 10);
  EXPECT_EQ(entry.PeriodSeconds(), 300);
  EXPECT_EQ(entry.Notes(), u"new note");
}

TEST_F(EntryEditing, ModifyWithNewSecretZeroesOnlyTheReplacedBuffer) {
  AddThreeEntries();
  const Program::SecretBuffer old = s_entries[1].SecretBytes();
  const Program::SecretBuffer first = s_entries[0].SecretBytes();
  const Program::SecretBuffer third = s_entries[2].SecretBytes();
  // A valid new secret replaces Beta's buffer. The old buffer keeps its size of 3 but is zeroed,
  // while the neighbours' buffers are left as they were.
  Answer({u"2", u"", u"", u"", u"jbsw y3dp-ehpk 3pxp", u"", u"", u"", u""});

  Program::ModifyEntry();

  const Program::TotpEntry& entry = s_entries[1];
  EXPECT_NE(entry.SecretBytes(), old);
  EXPECT_EQ(BytesOf(entry.SecretBytes()), kHelloBytes);
  EXPECT_EQ(old->size(), 3u);
  EXPECT_TRUE(AllZero(old));
  EXPECT_EQ(entry.Name(), u"Beta");
  EXPECT_EQ(entry.Digits(), 8);
  EXPECT_EQ(BytesOf(first), (std::vector<std::uint8_t>{1, 1, 1}));
  EXPECT_EQ(BytesOf(third), (std::vector<std::uint8_t>{3, 3, 3}));
}

TEST_F(EntryEditing, ModifyPromptsShowTheCurrentValues) {
  struct Case {
    std::u16string choice;
    std::vector<std::u16string> rows;
  };
  const std::vector<Case> cases{
      {u"2",
       {u"  Display name [Beta]:", u"  Issuer / service [Beta Inc]:", u"  Account [beta@example.com]:",
        u"  New Base32 secret [keep current]:", u"", u"  Algorithm:", u"    1. SHA-1", u"    2. SHA-256",
        u"    3. SHA-512", u"  Select [current: SHA-256]:", u"  Digits [8] (6-10):",
        u"  Period seconds [60] (5-300):", u"  Notes [beta note]:"}},
      {u"1",
       {u"  Display name [Alpha]:", u"  Issuer / service [empty]:", u"  Account [empty]:",
        u"  New Base32 secret [keep current]:", u"", u"  Algorithm:", u"    1. SHA-1", u"    2. SHA-256",
        u"    3. SHA-512", u"  Select [current: SHA-1]:", u"  Digits [6] (6-10):",
        u"  Period seconds [30] (5-300):", u"  Notes [empty]:"}},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    Vorlane::ScriptedPlatform local(80, 25);
    AddThreeEntries();
    // The picker choice and seven field answers use eight Enters, and Esc at Notes leaves every
    // prompt on screen. Empty current values show as "[empty]".
    local.console.QueueKeys(c.choice + u"\r\r\r\r\r\r\r\r");
    local.console.QueueKey(Vorlane::ConsoleKey::Escape);

    Program::ModifyEntry();

    EXPECT_EQ(local.console.Row(2), std::u16string(31, u' ') + u"MODIFY TOTP ENTRY");
    EXPECT_EQ(local.console.Row(4), u"  ENTER keeps the current value. ESC cancels.");
    EXPECT_EQ(local.console.TextColor(4, u"  ENTER keeps"), ConsoleColor::DarkGray);
    EXPECT_EQ(local.console.Row(5), u"");
    for (std::size_t i = 0; i < c.rows.size(); ++i)
      EXPECT_EQ(local.console.Row(6 + static_cast<int>(i)), c.rows[i]) << i;
  }
}

TEST_F(EntryEditing, ModifyRefusesAnInvalidNewSecretAndKeepsTheEntry) {
  for (std::u16string secret : {u"abc!", u"====", u"A", u"MZ=XW6"}) {
    TearDown();
    SetUp();
    Vorlane::ScriptedPlatform local(80, 25);
    AddThreeEntries();
    const Program::SecretBuffer old = s_entries[1].SecretBytes();
    // The rename is typed before the bad secret, and the checks show the rename was dropped too.
    // "q" closes the error screen and "1" stays unread.
    local.console.QueueKeys(u"2\rRenamed\r\r\r" + secret + u"\rq1");

    Program::ModifyEntry();

    EXPECT_EQ(s_entries[1].Name(), u"Beta");
    EXPECT_EQ(s_entries[1].SecretBytes(), old);
    EXPECT_EQ(BytesOf(old), (std::vector<std::uint8_t>{2, 2, 2}));
    const int errorRow = local.console.FindRow(u"  Error: Invalid Base32 secret.");
    ASSERT_GE(errorRow, 0);
    EXPECT_EQ(local.console.TextColor(errorRow, u"  Error: Invalid Base32 secret."), ConsoleColor::Red);
    EXPECT_EQ(local.console.FindRow(u"Algorithm:"), -1);
    EXPECT_EQ(local.console.PendingEvents(), 1u);
  }
}

TEST_F(EntryEditing, ModifyAndDeleteWithoutEntriesOnlyShowAStatus) {
  for (Flow flow : {Flow::Modify, Flow::Delete}) {
    Vorlane::ScriptedPlatform local(80, 25);
    // With no entries there is no picker. The status on row 5 and the sleep appear without reading
    // the queued "1".
    local.console.QueueKeys(u"1");
    RunFlow(flow);
    const std::u16string text =
        flow == Flow::Modify ? u"  There are no entries to modify." : u"  There are no entries to delete.";
    EXPECT_EQ(local.console.Row(5), text);
    EXPECT_EQ(local.console.TextColor(5, text), ConsoleColor::Yellow);
    EXPECT_EQ(local.clock.Sleeps(), std::vector<int>{500});
    EXPECT_EQ(local.console.PendingEvents(), 1u);
    EXPECT_TRUE(s_entries.empty());
  }
}

TEST_F(EntryEditing, DeleteAsksWithTheFullNameAndOnlyYDeletes) {
  s_entries.push_back(TestEntry(u"Personal mail account at example.com").Secret({5}).Build());
  // Enter at the Y/N question does not delete, so the single entry stays.
  console.QueueKeys(u"1\r\r");

  Program::DeleteEntry();

  EXPECT_EQ(s_entries.size(), 1u);
  EXPECT_EQ(console.Row(2), std::u16string(31, u' ') + u"DELETE TOTP ENTRY");
  EXPECT_EQ(console.Row(4), u"  Delete 'Personal mail account at example.com'? (Y/N)");
  EXPECT_EQ(console.TextColor(4, u"  Delete 'Personal"), ConsoleColor::Gray);
}

TEST_F(EntryEditing, DeleteTheFirstOfThreeMovesTheOthersUpAndZeroesOnlyItsSecret) {
  // Both letter cases of y confirm. The later entries move up one place and keep their own
  // buffers.
  for (std::u16string yes : {u"y", u"Y"}) {
    TearDown();
    SetUp();
    Vorlane::ScriptedPlatform local(80, 25);
    AddThreeEntries();
    const Program::SecretBuffer deleted = s_entries[0].SecretBytes();
    const Program::SecretBuffer beta = s_entries[1].SecretBytes();
    const Program::SecretBuffer gamma = s_entries[2].SecretBytes();
    local.console.QueueKeys(u"1\r" + yes);

    Program::DeleteEntry();

    ASSERT_EQ(s_entries.size(), 2u);
    EXPECT_EQ(s_entries[0].Name(), u"Beta");
    EXPECT_EQ(s_entries[1].Name(), u"Gamma");
    EXPECT_EQ(s_entries[0].SecretBytes(), beta);
    EXPECT_EQ(s_entries[1].SecretBytes(), gamma);
    EXPECT_EQ(BytesOf(beta), (std::vector<std::uint8_t>{2, 2, 2}));
    EXPECT_EQ(BytesOf(gamma), (std::vector<std::uint8_t>{3, 3, 3}));
    EXPECT_EQ(deleted->size(), 3u);
    EXPECT_TRUE(AllZero(deleted));
  }
}

TEST_F(EntryEditing, AddRefusesAnEntryPastTheVaultLimit) {
  for (std::size_t count : {std::size_t{Program::kMaxVaultEntries} - 1, std::size_t{Program::kMaxVaultEntries}}) {
    TearDown();
    SetUp();
    Vorlane::ScriptedPlatform local(80, 25);
    // One shared buffer keeps this cheap; nothing here zeroes it.
    s_entries.assign(count, TestEntry(u"Same").Secret({9}).Build());
    local.console.QueueKeys(u"Last\r\r\rMZXW6\r\r\r\r\r");

    Program::AddEntry();

    const bool full = count == Program::kMaxVaultEntries;
    // Either way the list ends at the limit: one entry was added, or none was.
    EXPECT_EQ(s_entries.size(), std::size_t{Program::kMaxVaultEntries});
    const std::u16string error = u"  Error: The vault already holds the maximum of 100000 entries.";
    // At the limit the error is shown on row 5 before the Display name prompt, so the queued
    // answers stay unread.
    if (full) {
      EXPECT_EQ(local.console.Row(5), error);
      EXPECT_EQ(local.console.TextColor(5, error), ConsoleColor::Red);
      EXPECT_EQ(local.console.FindRow(u"Display name"), -1);
      EXPECT_GT(local.console.PendingEvents(), 0u);
    } else {
      EXPECT_EQ(s_entries.back().Name(), u"Last");
      EXPECT_EQ(local.console.FindRow(error), -1);
    }
  }
}

TEST_F(EntryEditing, AddAndModifyRefuseASecretLongerThan1024Bytes) {
  struct Case {
    Flow flow;
    std::u16string secret;
    bool accepted;
  };
  const std::u16string bytes1024(1639, u'A');  // 1639 * 5 bits = 1024 bytes and 3 bits
  // 1640 characters make 1640 * 5 = 8200 bits, exactly 1025 bytes, one byte over the limit.
  const std::u16string bytes1025(1640, u'A');
  // "===" padding after the 1024-byte secret is still accepted. "ab-" adds two more characters
  // after the hyphen is dropped, so that secret stays over the limit.
  const std::vector<Case> cases{
      {Flow::Add, bytes1024, true},          {Flow::Add, bytes1024 + u"===", true},
      {Flow::Add, bytes1025, false},         {Flow::Modify, bytes1024, true},
      {Flow::Modify, bytes1025, false},      {Flow::Modify, u"ab-" + bytes1025, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(FlowName(c.flow)) + " " + std::to_string(c.secret.size()));
    TearDown();
    SetUp();
    Vorlane::ScriptedPlatform local(80, 25);
    AddThreeEntries();
    const Program::SecretBuffer old = s_entries[1].SecretBytes();
    // Add types the name and two Enters, and Modify picks Beta and then three Enters, so the next
    // answer lands on the secret prompt.
    local.console.QueueKeys(c.flow == Flow::Add ? u"New\r\r\r" : u"2\r\r\r\r");
    local.console.QueueKeys(c.secret + u"\r");
    // An accepted secret needs four more Enters for algorithm, digits, period and notes. A refused
    // one needs only the "q" that closes the error, so no events are left in either case.
    if (c.accepted)
      local.console.QueueKeys(u"\r\r\r\r");
    else
      local.console.QueueKeys(u"q");

    RunFlow(c.flow);

    EXPECT_EQ(local.console.PendingEvents(), 0u);
    const std::u16string error = u"  Error: The secret is too long (at most 1024 bytes).";
    if (c.accepted) {
      EXPECT_EQ(local.console.FindRow(error), -1);
      const Program::TotpEntry& changed = c.flow == Flow::Add ? s_entries.at(3) : s_entries[1];
      EXPECT_EQ(changed.SecretBytes()->size(), 1024u);
    } else {
      const int row = local.console.FindRow(error);
      ASSERT_GE(row, 0);
      EXPECT_EQ(local.console.TextColor(row, error), ConsoleColor::Red);
      EXPECT_EQ(s_entries.size(), 3u);
      EXPECT_EQ(s_entries[1].SecretBytes(), old);
      EXPECT_EQ(BytesOf(old), (std::vector<std::uint8_t>{2, 2, 2}));
    }
  }
}

}  // namespace
