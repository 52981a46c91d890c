/*
 * Tests how a vault is chosen for loading, through the LOAD A VAULT screen of
 * Program::ChooseVaultToLoad. Answers are a number from the remembered list or a typed path. A
 * typed path that is a folder leads to the SELECT VAULT pick, which is also reached directly
 * through SelectVaultFromDirectory. Other tests cover start-up reading of the remembered list, a
 * failed unlock in LoadVaultFlow, and SortVaultPaths. Vault files here carry only the signature
 * bytes, which is enough for the listing. Each test queues the exact keys, including the one key
 * that dismisses an error, and then checks the chosen path, s_rememberVaultLocation, the
 * remembered list file and the rows and colours on screen.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "../vault/VaultTestSupport.h"
#include "AccessFlowSupport.h"
#include "access/LoadVault.h"
#include "access/RememberedVaultState.h"
#include "kit/ScriptedConsole.h"
#include "platform/FileSystem.h"
#include "platform/Utf16.h"
#include "support/WideScreen.h"
#include "vault/AppState.h"

namespace {

using Vorlane::ConsoleColor;
using Vorlane::ScriptedPlatform;
namespace Key = Vorlane::ConsoleKey;

// The signature is all a listing looks at; no key is derived here.
const std::string kVaultBytes = std::string("VRLN\x03", 5) + std::string(80, '\x11');

// The base fixture supplies folder, a temporary folder that paths are checked against.
class LoadVaultTest : public AccessTest::TempFolderFlowTest {
 protected:
  void Vault(const std::string& name) const { folder.Write(name, kVaultBytes); }
  // ASSERT inside a void helper stops only this helper; a failed mkfifo still shows up as a test
  // failure.
  void Fifo(const std::string& name) const { ASSERT_EQ(::mkfifo(folder.NativePath(name).c_str(), 0600), 0); }

  // Types one answer (Esc when nullopt) and any follow-up keys, and runs the
  // choosing half of the flow; the script must be used up exactly.
  bool Choose(const std::optional<std::u16string>& answer, std::u16string_view more = u"") {
    auto& console = platform.console;
    // Cleared per call so rows drawn by an earlier case cannot satisfy this case's checks.
    console.Clear();
    if (answer) {
      console.QueueKeys(*answer);
      console.QueueKeys(u"\r");
    } else {
      console.QueueKey(Key::Escape);
    }
    console.QueueKeys(more);
    const bool chosen = Program::ChooseVaultToLoad();
    // Checks that the flow took every queued key and waited for none beyond them.
    EXPECT_EQ(console.PendingEvents(), 0u);
    return chosen;
  }

  // -1 when no error row is on screen.
  int ErrorRow() const { return platform.console.FindRow(u"  Error: "); }

  // What the start-up offer does first in a run: a list that cannot be used
  // is said then, once. The row of that message, or -1.
  int StartUpError() {
    platform.console.Clear();
    // The key that dismisses the start-up message.
    platform.console.QueueKey(u'x', u'x');
    // An unusable list yields no remembered vaults at all.
    EXPECT_TRUE(Program::ExistingRememberedVaults().empty());
    EXPECT_EQ(platform.console.PendingEvents(), 0u);
    return platform.console.FindRow(u"  Error: Could not read the remembered vault locations: ");
  }

  // The width comes from WidthForTempPaths, so whole temporary paths fit on rows that are compared
  // as full text.
  ScriptedPlatform platform{TestSupport::WidthForTempPaths(100), 40};
};

struct AnswerCase {
  const char* label;
  std::optional<std::u16string> answer;  // nullopt: Esc
  // An error waits for one key, so cases that show one supply it here.
  std::u16string more;                   // keys after the answer (the key after an error)
  std::string chosen;                    // relative to the temporary folder; empty: nothing chosen
  bool remembered;
  std::u16string error;                  // the error line, when one is shown
};

TEST_F(LoadVaultTest, RememberedListNumbersAndTypedPaths) {
  // "7x" exists but no file named "7" does, so the answer 7, past the end of the list, finds no
  // file.
  for (const char* name : {"listed/r1.vault", "listed/r2.vault", "listed/r3.vault", "other/x.vault",
                           "with space/y y.vault", "7x"})
    Vault(name);
  // Also written into the remembered list below as an entry that is not a vault.
  folder.Write("notes.txt", "not a vault at all");
  Fifo("pipe");
  const std::vector<AnswerCase> cases = {
      {"second listed", u"2", u"", "listed/r2.vault", true, u""},
      {"sign and spaces", u"  +2  ", u"", "listed/r2.vault", true, u""},
      {"quoted number", u"\"3\"", u"", "listed/r3.vault", true, u""},
      {"number past the list is a path", u"7", u"x", "", false, u"Path does not exist."},
      {"zero is a path", u"0", u"x", "", false, u"Path does not exist."},
      {"negative is a path", u"-1", u"x", "", false, u"Path does not exist."},
      {"blank", u"   ", u"", "", false, u""},
      {"quotes only", u"\"\"", u"", "", false, u""},
      {"esc", std::nullopt, u"", "", false, u""},
      {"relative path not listed", u"other/x.vault", u"", "other/x.vault", false, u""},
      {"quoted path with spaces", u"  \"with space/y y.vault\" ", u"", "with space/y y.vault", false, u""},
      {"listed vault typed by path", u"./listed/../listed/r1.vault", u"", "listed/r1.vault", true, u""},
      {"other letter case is another file", u"listed/R1.vault", u"x", "", false, u"Path does not exist."},
      {"not a vault", u"notes.txt", u"x", "", false, u"Selected file is not a Vorlane vault."},
      {"fifo is refused without blocking", u"pipe", u"x", "", false, u"Selected file is not a Vorlane vault."},
      {"device", u"/dev/null", u"x", "", false, u"Selected file is not a Vorlane vault."},
  };
  const std::vector<std::u16string> listed = {folder.Path("listed/r1.vault"), folder.Path("listed/r2.vault"),
                                              folder.Path("listed/r3.vault")};
  // The missing and non-vault entries are dropped on reading, so numbering covers only the three
  // vaults: "2" picks r2.vault although it was written third.
  Program::WriteRememberedVaultPaths(
      {listed[0], folder.Path("gone.vault"), listed[1], folder.Path("notes.txt"), listed[2]});
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.label);
    Program::s_vaultPath = u"";
    // Set to the opposite of the expected value, so a chosen answer must set it for the check to
    // pass.
    Program::s_rememberVaultLocation = !c.remembered;
    const bool chosen = Choose(c.answer, c.more);
    EXPECT_EQ(chosen, !c.chosen.empty());
    if (chosen) {
      EXPECT_EQ(Program::s_vaultPath, folder.Path(c.chosen));
      EXPECT_EQ(Program::s_rememberVaultLocation, c.remembered);
    }
    if (c.error.empty()) {
      EXPECT_EQ(ErrorRow(), -1);
    } else {
      EXPECT_EQ(platform.console.Row(ErrorRow()), u"  Error: " + c.error);
      // Column 2 is where "Error" starts after the two-space indent.
      EXPECT_EQ(platform.console.ColorAt(2, ErrorRow()), ConsoleColor::Red);
    }
    // Vanished and foreign entries have left the list; it is shown in order.
    EXPECT_EQ(Program::ReadRememberedVaultPaths(), listed);
    const auto& console = platform.console;
    // Each listed vault takes two rows, its name and then its full path in dark gray. From row 4
    // the third entry's name is on row 8, row 10 is blank and the prompt is on row 11.
    EXPECT_EQ(console.Row(2), TestSupport::CentredTitle(console.Model().Width(), u"LOAD A VAULT"));
    EXPECT_EQ(console.Row(4), u"  1. r1.vault");
    EXPECT_EQ(console.Row(5), u"     " + listed[0]);
    EXPECT_EQ(console.TextColor(5, listed[0]), ConsoleColor::DarkGray);
    EXPECT_EQ(console.ColorAt(2, 4), ConsoleColor::Gray);
    EXPECT_EQ(console.Row(8), u"  3. r3.vault");
    EXPECT_EQ(console.Row(10), u"");
    EXPECT_EQ(console.FullRow(11).substr(0, 20), u"  Selection / Path: ");
  }
}

TEST_F(LoadVaultTest, WithoutRememberedVaultsANumberIsAPathAndTheListFileGoes) {
  Vault("1");
  // The only remembered entry no longer exists, so the list is empty once it is read.
  Program::WriteRememberedVaultPaths({folder.Path("gone.vault")});
  ASSERT_TRUE(folder.Exists("settings/vault-location.cfg"));
  // With no list, "1" is a path to a file named "1" rather than a number.
  EXPECT_TRUE(Choose(u"1"));
  EXPECT_EQ(Program::s_vaultPath, folder.Path("1"));
  EXPECT_FALSE(Program::s_rememberVaultLocation);
  // An empty list leaves no reason to keep the file, so it is removed.
  EXPECT_FALSE(folder.Exists("settings/vault-location.cfg"));
  // With no list drawn, the prompt moves up to row 4.
  EXPECT_EQ(platform.console.FullRow(4).substr(0, 20), u"  Selection / Path: ");
}

// A list file that cannot be read is not replaced by the empty result. Its
// message came at start-up, naming the file and what to do; loading says
// nothing more of it.
TEST_F(LoadVaultTest, UnreadableListFileIsSpared) {
  folder.MakeFolders("settings");
  // A fifo as the list file checks that reading it does not block and is reported.
  Fifo("settings/vault-location.cfg");
  ASSERT_GE(StartUpError(), 0);
  // The notice breaks the message between words, so its rows are read as
  // one line with single spaces.
  std::u16string told;
  // Newlines become spaces and runs of spaces shrink to one, undoing the line breaks that the
  // notice inserts between words.
  for (const char16_t c : platform.console.BufferText()) {
    const char16_t shown = c == u'\n' ? u' ' : c;
    if (shown != u' ' || told.empty() || told.back() != u' ') told.push_back(shown);
  }
  EXPECT_NE(told.find(u" Error: Could not read the remembered vault locations: '" +
                      folder.Path("settings/vault-location.cfg") +
                      u"' is not a regular file. Check its owner and permissions, or remove it."),
            std::u16string::npos)
      << Vorlane::Utf16ToUtf8(told);
  // Loading says nothing more of the list; Esc just returns false.
  EXPECT_FALSE(Choose(std::nullopt));
  EXPECT_EQ(ErrorRow(), -1);
  // The fifo is still there, so the unreadable list was not replaced by an empty one.
  EXPECT_TRUE(std::filesystem::is_fifo(folder.NativePath("settings/vault-location.cfg")));
}

// A per-user folder that cannot be made (a file in its way) hides the list
// (said once, at start-up) but not loading by path.
TEST_F(LoadVaultTest, PerUserFolderThatCannotBeMadeStillLoadsByPath) {
  // A regular file named "blocker" stands where the settings folder would have to be made.
  folder.Write("blocker", "x");
  Program::s_settingsDirectory = folder.Path("blocker/Vorlane");
  Program::s_vaultLocationFile = folder.Path("blocker/Vorlane/vault-location.cfg");
  Vault("v.vault");
  EXPECT_GE(StartUpError(), 0);
  EXPECT_TRUE(Choose(u"v.vault"));
  EXPECT_EQ(Program::s_vaultPath, folder.Path("v.vault"));
  EXPECT_FALSE(Program::s_rememberVaultLocation);
  EXPECT_EQ(ErrorRow(), -1);
}

struct PickCase {
  const char* label;
  std::u16string folderAnswer;
  std::optional<std::u16string> pick;  // nullopt: Esc
  std::string chosen;
  std::u16string error;
};

TEST_F(LoadVaultTest, FolderPickListsVaultFilesSortedAndTakesANumber) {
  // The SELECT VAULT list is expected to show only A.vault, b.vault and c.dat. Files in the
  // subfolder are not searched. notes.txt, "short" (three bytes) and the fifo are left out. c.dat
  // is included although its name does not end in .vault.
  for (const char* name : {"pick/b.vault", "pick/A.vault", "pick/c.dat", "pick/sub/inner.vault"}) Vault(name);
  folder.Write("pick/notes.txt", "hello");
  folder.Write("pick/short", "VRL");
  Fifo("pick/pipe.vault");
  const std::u16string absolute = folder.Path("pick");
  // 0, text that is not a number, a blank answer and Esc all cancel without an error. Only 4
  // (above the count) and -1 show "Invalid selection.".
  const std::vector<PickCase> cases = {
      {"second", u"pick", u"2", "pick/b.vault", u""},
      {"padded third", u"pick/", u"  3 ", "pick/c.dat", u""},
      {"plus one", u"\"" + absolute + u"\"", u"+1", "pick/A.vault", u""},
      {"zero cancels", u"pick", u"0", "", u""},
      {"not a number", u"pick", u"two", "", u""},
      {"blank", u"pick", u"", "", u""},
      {"esc", u"pick", std::nullopt, "", u""},
      {"above the count", u"pick", u"4", "", u"Invalid selection."},
      {"negative", u"pick", u"-1", "", u"Invalid selection."},
  };
  for (const PickCase& c : cases) {
    SCOPED_TRACE(c.label);
    // The Esc character typed as text stands for pressing Esc at the pick prompt.
    std::u16string more = c.pick ? *c.pick + u"\r" : u"\x1B";
    // The extra key dismisses the error message.
    if (!c.error.empty()) more += u"x";
    const bool chosen = Choose(c.folderAnswer, more);
    EXPECT_EQ(chosen, !c.chosen.empty());
    if (chosen) {
      EXPECT_EQ(Program::s_vaultPath, folder.Path(c.chosen));
      EXPECT_FALSE(Program::s_rememberVaultLocation);
    }
    const auto& console = platform.console;
    EXPECT_EQ(console.Row(2), TestSupport::CentredTitle(console.Model().Width(), u"SELECT VAULT"));
    EXPECT_EQ(console.Row(4).substr(0, 10), u"  Folder: ");
    // A.vault comes before b.vault because the sort ignores letter case.
    EXPECT_EQ(console.Row(6), u"  1. A.vault");
    EXPECT_EQ(console.Row(7), u"  2. b.vault");
    EXPECT_EQ(console.Row(8), u"  3. c.dat");
    EXPECT_EQ(console.Row(9), u"");
    // The prompt's range is built from the number of files listed, here three.
    EXPECT_EQ(console.FullRow(10).substr(0, 35), u"  Select vault (1-3, 0 to cancel): ");
    if (c.error.empty()) {
      EXPECT_EQ(ErrorRow(), -1);
    } else {
      EXPECT_EQ(console.Row(ErrorRow()), u"  Error: " + c.error);
    }
  }
}

TEST_F(LoadVaultTest, FolderWithoutVaultsSaysSoInYellow) {
  folder.Write("empty/notes.txt", "hello");
  // A vault inside a subfolder does not count, so the folder is reported as having none.
  Vault("empty/sub/inner.vault");
  EXPECT_FALSE(Choose(u"empty", u"x"));
  const int row = platform.console.FindRow(u"  No Vorlane vault files found in this folder.");
  ASSERT_NE(row, -1);
  EXPECT_EQ(platform.console.ColorAt(2, row), ConsoleColor::Yellow);
  EXPECT_NE(platform.console.FindRow(u"  Press any key to return...", row), -1);
}

TEST_F(LoadVaultTest, FolderThatCannotBeListedIsReported) {
  platform.console.QueueKeys(u"x");
  // A folder that does not exist gives no choice after its error, which waits for the queued key.
  EXPECT_FALSE(Program::SelectVaultFromDirectory(folder.Path("vanished")).has_value());
  const int row = ErrorRow();
  ASSERT_NE(row, -1);
  EXPECT_EQ(platform.console.FullRow(row).substr(0, 32), u"  Error: Could not read folder: ");
}

TEST_F(LoadVaultTest, UnlockThatFailsEmptiesTheVaultPath) {
  Vault("v.vault");
  platform.console.QueueKeys(u"v.vault\r");
  // Esc at the password prompt makes the unlock fail right after the vault was chosen.
  platform.console.QueueKey(Key::Escape);  // for the unlock's password prompt
  EXPECT_FALSE(Program::LoadVaultFlow());
  // A failed unlock clears the chosen path and leaves no password behind.
  EXPECT_EQ(Program::s_vaultPath, u"");
  EXPECT_FALSE(Program::s_vaultPassword.has_value());
}

TEST(SortVaultPaths, IgnoresCaseAndKeepsCaseTwinsInAFixedOrder) {
  std::vector<std::u16string> paths = {u"/v/b.vault", u"/v/a.vault", u"/v/c.dat", u"/v/A.vault", u"/v/_x"};
  Program::SortVaultPaths(paths);
  // Case twins keep a fixed order, uppercase first. "_x" comes after "c.dat", which a comparison
  // of lowercased text would put first, because '_' is below 'c' in ASCII.
  EXPECT_EQ(paths, (std::vector<std::u16string>{u"/v/A.vault", u"/v/a.vault", u"/v/b.vault", u"/v/c.dat", u"/v/_x"}));
}

}  // namespace
