/*
 * Drives MergeImportedEntries against a three-entry vault in Program::s_entries, with answers fed
 * through the fixture's scripted console and question screens counted by its Clear calls.
 * Duplicates are matched by exact secret bytes, not by names. Each case checks the counts
 * returned, the names left in order, and which secret buffers were wiped. Further tests check the
 * fields an overwrite copies, the drawn question screen, a console that fails in the middle of a
 * merge, the cap of kMaxVaultEntries with a save and reload, and the status sentence
 * BuildImportStatusText builds from the counts.
 */
#include "aegis/ImportMerge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AegisFlowTestSupport.h"
#include "AegisTestSupport.h"
#include "platform/FileSystem.h"
#include "support/EntryBuilder.h"
#include "vault/AppState.h"
#include "vault/EncryptionEngine.h"
#include "vault/VaultContents.h"
#include "vault/VaultFile.h"

namespace {

using TestSupport::TestEntry;

using Program::ImportCounts;

// The fixture supplies console_, whose queued keys answer the duplicate questions and whose call
// counts and rows are checked afterwards.
class ImportMergeTest : public AegisFlowTest::FlowTest {};

// One entry to import; SecretFromText turns the text into its secret, so equal text gives a
// duplicate secret.
struct Imported {
  std::u16string name;
  std::string secret;
};

struct MergeCase {
  const char* what;
  std::vector<Imported> imported;
  std::u16string keys;                 // answers to the questions, in order
  std::vector<std::u16string> after;   // names in s_entries afterwards
  // Expected added, overwritten and skipped, in that order; leftOutForLimit stays zero because no
  // case comes near the limit.
  ImportCounts counts;
  // Question screens expected, each seen as one console Clear.
  int questions;
  std::vector<bool> existingZeroed;    // of the three entries the vault held
  // Per imported entry, whether its secret is wiped: true when it was skipped or was later
  // replaced by another import of the same merge.
  std::vector<bool> importedZeroed;
};

TEST_F(ImportMergeTest, DuplicatesAreOverwrittenOrSkippedAsAnswered) {
  // The Escape character, which skips just the duplicate it answers; the next question is still
  // asked.
  const std::u16string esc(1, u'\x1b');
  // The vault starts as A/s1, B/s2, C/s3. In the 'A overwrites all' case the only question comes
  // at C2, and its answer also overwrites A and B without asking; N, with a new secret, is added.
  // That gives counts {1, 3, 0} and wipes all three old secrets.
  const MergeCase cases[] = {
      {"no duplicates", {{u"X", "s4"}, {u"Y", "s5"}}, u"", {u"A", u"B", u"C", u"X", u"Y"}, {2, 0, 0}, 0,
       {false, false, false}, {false, false}},
      {"O overwrites in place", {{u"B2", "s2"}}, u"o", {u"A", u"B2", u"C"}, {0, 1, 0}, 1, {false, true, false},
       {false}},
      {"S skips", {{u"B2", "s2"}}, u"S", {u"A", u"B", u"C"}, {0, 0, 1}, 1, {false, false, false}, {true}},
      {"Esc skips only that one", {{u"A2", "s1"}, {u"B2", "s2"}}, esc + u"O", {u"A", u"B2", u"C"}, {0, 1, 1}, 2,
       {false, true, false}, {true, false}},
      {"A overwrites all after one question", {{u"C2", "s3"}, {u"A2", "s1"}, {u"N", "s7"}, {u"B2", "s2"}}, u"a",
       {u"A2", u"B2", u"C2", u"N"}, {1, 3, 0}, 1, {true, true, true}, {false, false, false, false}},
      {"K skips all after one question", {{u"C2", "s3"}, {u"A2", "s1"}, {u"B2", "s2"}}, u"k", {u"A", u"B", u"C"},
       {0, 0, 3}, 1, {false, false, false}, {true, true, true}},
      {"other keys are ignored", {{u"A2", "s1"}}, u"xz1\r\x08o", {u"A2", u"B", u"C"}, {0, 1, 0}, 1,
       {true, false, false}, {false}},
      {"a duplicate of an entry this merge added", {{u"N1", "s9"}, {u"N2", "s9"}}, u"O", {u"A", u"B", u"C", u"N2"},
       {1, 1, 0}, 1, {false, false, false}, {true, false}},
      {"skip a duplicate of an entry this merge added", {{u"N1", "s9"}, {u"N2", "s9"}}, u"s",
       {u"A", u"B", u"C", u"N1"}, {1, 0, 1}, 1, {false, false, false}, {false, true}},
      {"equal names but other secrets are no duplicates", {{u"A", "s8"}}, u"", {u"A", u"B", u"C", u"A"}, {1, 0, 0},
       0, {false, false, false}, {false}},
      {"same bytes but longer is no duplicate", {{u"L", "s1x"}}, u"", {u"A", u"B", u"C", u"L"}, {1, 0, 0}, 0,
       {false, false, false}, {false}},
  };
  for (const MergeCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Rebuilt for each case, because the previous case's merge changed the vault and
    // ClearEntriesSecurely emptied it.
    Program::s_entries = {TestEntry(u"A").SecretFromText("s1").Build(), TestEntry(u"B").SecretFromText("s2").Build(),
                          TestEntry(u"C").SecretFromText("s3").Build()};
    // Handles to the vault's secrets, kept so that a wipe done by the merge can still be seen
    // after the entries are replaced.
    std::vector<Program::SecretBuffer> existing;
    for (const Program::TotpEntry& e : Program::s_entries) existing.push_back(e.SecretBytes());
    std::vector<Program::TotpEntry> imported;
    std::vector<Program::SecretBuffer> importedSecrets;
    for (const Imported& i : c.imported) {
      imported.push_back(TestEntry(i.name)
                             .SecretFromText(i.secret)
                             .Digits(8)
                             .Period(60)
                             .Algorithm(Program::TotpAlgorithm::Sha256)
                             .Notes(u"note")
                             .Build());
      // Taken before the entries are moved into the merge, for the same reason.
      importedSecrets.push_back(imported.back().SecretBytes());
    }
    console_.QueueKeys(c.keys);
    // Clears made so far, so that only those made by this merge count as questions.
    const int clearsBefore = console_.CallCount(Vorlane::ConsoleOp::Clear);

    const ImportCounts counts = Program::MergeImportedEntries(std::move(imported));

    // Every queued key was read: in the 'other keys' case the ignored keys are consumed, not left
    // over.
    EXPECT_EQ(console_.PendingEvents(), 0u);
    EXPECT_EQ(console_.CallCount(Vorlane::ConsoleOp::Clear) - clearsBefore, c.questions);
    EXPECT_EQ(counts.added, c.counts.added);
    EXPECT_EQ(counts.overwritten, c.counts.overwritten);
    EXPECT_EQ(counts.skipped, c.counts.skipped);
    EXPECT_EQ(counts.leftOutForLimit, 0);
    std::vector<std::u16string> names;
    for (const Program::TotpEntry& e : Program::s_entries) names.emplace_back(e.Name());
    EXPECT_EQ(names, c.after);
    // An existing secret is wiped only when an import overwrote its entry.
    for (std::size_t i = 0; i < existing.size(); ++i) EXPECT_EQ(existing[i]->IsAllZero(), c.existingZeroed[i]) << i;
    for (std::size_t i = 0; i < importedSecrets.size(); ++i)
      EXPECT_EQ(importedSecrets[i]->IsAllZero(), c.importedZeroed[i]) << i;
    // Empties the vault securely before the next case.
    Program::ClearEntriesSecurely();
  }
}

TEST_F(ImportMergeTest, AnOverwrittenEntryTakesEveryImportedField) {
  Program::s_entries = {TestEntry(u"First").SecretFromText("one").Build(),
                        TestEntry(u"Old").Issuer(u"OldCo").Account(u"old@x").SecretFromText("two").Build()};
  std::vector<Program::TotpEntry> imported{TestEntry(u"New")
                                      .Issuer(u"NewCo")
                                      .Account(u"new@x")
                                      .SecretFromText("two")
                                      .Digits(10)
                                      .Period(90)
                                      .Algorithm(Program::TotpAlgorithm::Sha512)
                                      .Notes(u"imported note")
                                      .Build()};
  const Program::SecretBuffer importedSecret = imported[0].SecretBytes();
  console_.QueueKeys(u"O");
  (void)Program::MergeImportedEntries(std::move(imported));
  ASSERT_EQ(Program::s_entries.size(), 2u);
  // The overwrite stays at index 1, where Old was, instead of being appended, and it takes every
  // field of the import.
  const Program::TotpEntry& e = Program::s_entries[1];
  EXPECT_EQ(e.Name(), u"New");
  EXPECT_EQ(e.Issuer(), u"NewCo");
  EXPECT_EQ(e.AccountName(), u"new@x");
  // The entry now holds the import's secret, whose bytes read back as the text 'two'.
  EXPECT_EQ(e.SecretBytes(), importedSecret);
  EXPECT_EQ(AegisTest::AsString(*e.SecretBytes()), "two");
  EXPECT_EQ(e.Digits(), 10);
  EXPECT_EQ(e.PeriodSeconds(), 90);
  EXPECT_EQ(e.Algorithm(), Program::TotpAlgorithm::Sha512);
  EXPECT_EQ(e.Notes(), u"imported note");
}

TEST_F(ImportMergeTest, QuestionScreenShowsBothEntries) {
  Program::s_entries = {TestEntry(u"Existing name").Account(u" ").SecretFromText("same").Build(),
                        TestEntry(u"Other").Issuer(u"Iss").Account(u"acc").SecretFromText("other").Build()};
  std::vector<Program::TotpEntry> imported{
      TestEntry(u"Imported name").Issuer(u"Imp Co").Account(u"me@x").SecretFromText("same").Build(),
      TestEntry(u"Again").SecretFromText("other").Build()};
  // The first question, Existing name against Imported name, is answered with s and the second
  // with S, so only the second screen is left to check. Again has no issuer or account, so its
  // block is the single Imported row.
  console_.QueueKeys(u"s");
  console_.QueueKeys(u"S");
  (void)Program::MergeImportedEntries(std::move(imported));
  // The screen shows the second question, drawn afresh.
  const std::vector<std::u16string> expected{
      u"",
      u"VORLANE",
      u"IMPORT - DUPLICATE TOTP",
      u"",
      u"  A TOTP entry with the same secret already exists.",
      u"",
      u"  Existing : Other",
      u"  Issuer   : Iss",
      u"  Account  : acc",
      u"",
      u"  Imported : Again",
      u"",
      u"  [O] Overwrite this duplicate",
      u"  [S] Skip this duplicate",
      u"  [A] Overwrite all remaining duplicates",
      u"  [K] Skip all remaining duplicates",
      u"",
      u"  Select:",
  };
  for (std::size_t i = 0; i < expected.size(); ++i) {
    std::u16string row = console_.Row(static_cast<int>(i));
    // Rows 1 and 2 hold centred headings, so their leading spaces are trimmed before they are
    // compared.
    if (i == 1 || i == 2) row = Vorlane::Trim(row);
    EXPECT_EQ(row, expected[i]) << i;
  }
  EXPECT_EQ(console_.TextColor(4, u"A TOTP entry with the same secret already exists."),
            Vorlane::ConsoleColor::Yellow);
  EXPECT_EQ(console_.TextColor(6, u"Existing : Other"), Vorlane::ConsoleColor::Gray);
  // The cursor waits on row 17, the Select row, at column 10: one past the nine characters of '
  // Select:'.
  EXPECT_EQ(console_.Cursor().Left, 10);
  EXPECT_EQ(console_.Cursor().Top, 17);
}

TEST_F(ImportMergeTest, QuestionScreenOfTheFirstDuplicateLeavesOutBlankIssuerAndAccount) {
  Program::s_entries = {TestEntry(u"Existing name").Account(u" ").SecretFromText("same").Build()};
  std::vector<Program::TotpEntry> imported{
      TestEntry(u"Imported name").Issuer(u"Imp Co").Account(u"me@x").SecretFromText("same").Build()};
  console_.QueueKeys(u"k");
  (void)Program::MergeImportedEntries(std::move(imported));
  // The existing entry's account is a single space and it has no issuer, so both rows are left out
  // and the blank separator falls on row 7; the import's issuer and account are shown.
  EXPECT_EQ(console_.Row(6), u"  Existing : Existing name");
  EXPECT_EQ(console_.Row(7), u"");
  EXPECT_EQ(console_.Row(8), u"  Imported : Imported name");
  EXPECT_EQ(console_.Row(9), u"  Issuer   : Imp Co");
  EXPECT_EQ(console_.Row(10), u"  Account  : me@x");
  EXPECT_EQ(console_.Row(11), u"");
}

TEST_F(ImportMergeTest, AFailingConsoleLeavesNoUnmergedSecretBehind) {
  Program::s_entries = {TestEntry(u"A").SecretFromText("dup").Build()};
  std::vector<Program::TotpEntry> imported{TestEntry(u"B").SecretFromText("dup").Build(),
                                  TestEntry(u"C").SecretFromText("new").Build()};
  const Program::SecretBuffer first = imported[0].SecretBytes(), second = imported[1].SecretBytes();
  // Every ReadKey throws, so the first question, asked about B, fails.
  console_.FailAlways(Vorlane::ConsoleOp::ReadKey);
  EXPECT_THROW((void)Program::MergeImportedEntries(std::move(imported)), Vorlane::ConsoleError);
  // Both imports are wiped on the way out, C included although it was never asked about, and
  // neither reaches the vault; A's secret stays intact.
  EXPECT_TRUE(first->IsAllZero());
  EXPECT_TRUE(second->IsAllZero());
  EXPECT_EQ(Program::s_entries.size(), 1u);
  EXPECT_FALSE(Program::s_entries[0].SecretBytes()->IsAllZero());
}

// A vault is refused by its reader beyond 100000 entries, so a merge stops
// adding there; duplicates may still overwrite.
TEST_F(ImportMergeTest, NeverTakesTheVaultPastItsEntryLimit) {
  // Fills the vault to one short of the limit. Each filler's secret is the four bytes of its
  // index, so the fillers are all distinct and entry 0's secret matches the 'dup' import below.
  Program::s_entries.reserve(Program::kMaxVaultEntries);
  for (std::uint32_t i = 0; i + 1 < Program::kMaxVaultEntries; ++i) {
    std::string secret(reinterpret_cast<const char*>(&i), sizeof i);
    Program::s_entries.push_back(TestEntry(u"e").SecretFromText(secret).Build());
  }
  std::uint32_t zero = 0;
  // In order: 'fits' takes the last free slot and each 'over' is left out and wiped. 'dup' matches
  // entry 0 and, answered with O, overwrites it even though the vault is full.
  std::vector<Program::TotpEntry> imported{
      TestEntry(u"fits").SecretFromText("new-1").Build(), TestEntry(u"over").SecretFromText("new-2").Build(),
      TestEntry(u"dup").SecretFromText(std::string(reinterpret_cast<const char*>(&zero), 4)).Build(),
      TestEntry(u"over").SecretFromText("new-3").Build()};
  const Program::SecretBuffer left1 = imported[1].SecretBytes(), left2 = imported[3].SecretBytes();
  console_.QueueKeys(u"O");
  const ImportCounts counts = Program::MergeImportedEntries(std::move(imported));
  EXPECT_EQ(counts.added, 1);
  EXPECT_EQ(counts.overwritten, 1);
  EXPECT_EQ(counts.skipped, 0);
  EXPECT_EQ(counts.leftOutForLimit, 2);
  EXPECT_TRUE(left1->IsAllZero());
  EXPECT_TRUE(left2->IsAllZero());
  // The vault ends exactly at the limit, with 'dup' at entry 0 and 'fits' last.
  ASSERT_EQ(Program::s_entries.size(), Program::kMaxVaultEntries);
  EXPECT_EQ(Program::s_entries[0].Name(), u"dup");
  EXPECT_EQ(Program::s_entries.back().Name(), u"fits");

  // The vault saves and opens again.
  Program::SaveVault();
  // The saved file is decrypted with the flow-test password and loaded back, which shows that the
  // reader accepts a vault at exactly the limit.
  const Vorlane::SecureBytes image = Vorlane::ReadRegularFile(Program::s_vaultPath);
  const Vorlane::SecureBytes contents =
      EncryptionEngine::Decrypt(image.view(), VaultTest::Chars(AegisFlowTest::kVaultPassword).view(), {});
  Program::ClearEntriesSecurely();
  Program::LoadVaultPlaintext(contents.view());
  EXPECT_EQ(Program::s_entries.size(), Program::kMaxVaultEntries);
}

// The changes sentence appears only when something was added or overwritten: 'Changes saved.' with
// automatic saving, otherwise 'Vault has unsaved changes.'. The limit sentence appears only for a
// nonzero fourth count, leftOutForLimit, so {0, 0, 0, 7} ends right after it.
TEST(ImportStatusTextTest, SentencesFollowTheCounts) {
  struct Case {
    ImportCounts counts;
    bool automaticSave;
    std::u16string text;
  } cases[] = {
      {{2, 1, 0}, true, u"Import complete. Added: 2, overwritten: 1, duplicate skipped: 0. Changes saved."},
      {{0, 1, 3}, false,
       u"Import complete. Added: 0, overwritten: 1, duplicate skipped: 3. Vault has unsaved changes."},
      {{0, 0, 4}, true, u"Import complete. Added: 0, overwritten: 0, duplicate skipped: 4."},
      {{0, 0, 4}, false, u"Import complete. Added: 0, overwritten: 0, duplicate skipped: 4."},
      {{1, 0, 2, 5}, true,
       u"Import complete. Added: 1, overwritten: 0, duplicate skipped: 2. Not added because a vault holds at most "
       u"100000 entries: 5. Changes saved."},
      {{0, 0, 0, 7}, false,
       u"Import complete. Added: 0, overwritten: 0, duplicate skipped: 0. Not added because a vault holds at most "
       u"100000 entries: 7."},
  };
  for (const Case& c : cases) EXPECT_EQ(Program::BuildImportStatusText(c.counts, c.automaticSave), c.text);
}

}  // namespace
