/*
 * Tests TryResolveRememberedVault, the start-up offer of remembered vault locations. The fixture
 * points the settings home at a temporary folder and writes two files carrying a vault signature,
 * a text file and a folder named like a vault. Each test writes the list file, runs the offer on a
 * scripted console, then checks the screen, the list file's content and mode, and the app state.
 * The tests cover: picking by number, rewriting the list to its survivors, leaving an empty list
 * alone, reading the older True/False form, a list that cannot be rewritten, the size limit, and
 * an unusable list reported once per run.
 */
#include "access/RememberedVaultOffer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "AccessFlowSupport.h"
#include "access/RememberedVaultState.h"
#include "access/RememberedVaults.h"
#include "kit/ScriptedConsole.h"
#include "platform/FileSystem.h"
#include "support/SaveBlocker.h"
#include "support/TempFolder.h"
#include "support/WideScreen.h"
#include "vault/VaultTestSupport.h"

namespace {

using AccessTest::StateSnapshot;
using TestSupport::TempFolder;
using Vorlane::ConsoleColor;

// The start-up offer only looks at the signature, so a few signature bytes
// make a vault here without any key derivation.
class RememberedVaultOfferTest : public ::testing::Test {
 protected:
  TempFolder temp;
  // Settings live under the temporary "data" folder, which is why the list file's path starts
  // there.
  AccessTest::ScopedSettingsHome home{temp.NativePath("data")};
  const std::string listFile = "data/Vorlane/vault-location.cfg";

  // Also called at the top of each loop case, so every case starts from reset app state and
  // freshly written files.
  void SetUp() override {
    VaultTest::ResetAppState();
    Program::s_rememberVaultLocation = false;
    // Only the signature bytes are written, with no real vault body after them.
    temp.Write("vaults/first.vault", "VRLN\x03 rest");
    temp.Write("vaults/second.vlt", "VRLN\x02 rest");
    temp.Write("vaults/notes.txt", "not a vault");
    std::filesystem::create_directories(temp.NativePath("vaults/folder.vault"));
  }
  void TearDown() override { VaultTest::ResetAppState(); }

  // Builds a list in the rewritten form: native paths, each ending in CRLF.
  std::string Listed(const std::vector<std::string>& names) {
    std::string content;
    for (const auto& name : names) content += temp.NativePath(name) + "\r\n";
    return content;
  }
  void Remember(const std::string& content) { temp.Write(listFile, content); }
};

TEST_F(RememberedVaultOfferTest, ListsSurvivorsRewritesTheFileAndPicksByNumber) {
  struct Case {
    std::u16string answer;
    int picked;  // 1-based, 0 = none
  };
  // Parsing accepts surrounding spaces or tabs and a leading '+'. Zero, a negative number, a
  // number out of range (3 with two vaults), words, decimals, an empty answer, Escape and a number
  // too large for an int all pick nothing.
  const Case cases[] = {
      {u"1\r", 1}, {u"2\r", 2}, {u"  2 \r", 2}, {u"+2\r", 2}, {u"\t1\r", 1},
      {u"0\r", 0}, {u"-1\r", 0}, {u"3\r", 0}, {u"two\r", 0}, {u"1.0\r", 0}, {u"\r", 0}, {u"2\x1b", 0},
      {u"99999999999\r", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Vorlane::Utf16ToUtf8(c.answer));
    SetUp();
    // The result keeps the order of first appearance. Missing paths, the text file, the folder and
    // the repeated first.vault are dropped, leaving first.vault and second.vlt.
    Remember(Listed({"vaults/gone.vault", "vaults/first.vault", "vaults/notes.txt", "vaults/folder.vault",
                     "vaults/first.vault", "vaults/second.vlt"}));
    Vorlane::ScriptedPlatform platform(TestSupport::WidthForTempPaths(120), 30);
    auto& console = platform.console;
    console.QueueKeys(c.answer);
    // The snapshot proves that an answer picking nothing changes no app state.
    const StateSnapshot before = StateSnapshot::Take();

    const bool picked = Program::TryResolveRememberedVault();

    EXPECT_EQ(picked, c.picked != 0);
    EXPECT_EQ(console.PendingEvents(), 0u);
    // The rewrite happens before the answer matters, so it occurs even when nothing is picked, and
    // the file gets mode 0600.
    EXPECT_EQ(temp.Read(listFile), Listed({"vaults/first.vault", "vaults/second.vlt"}));
    EXPECT_EQ(temp.Mode(listFile), 0600u);
    // Layout: title on row 2 and entries from row 4, each a Gray numbered name over a DarkGray
    // path indented five spaces. A blank row follows, then the prompt on row 9, with the cursor
    // resting on blank row 10.
    EXPECT_EQ(console.Row(2), TestSupport::CentredTitle(console.Model().Width(), u"SELECT VAULT"));
    const std::vector<std::u16string> rows{
        u"  1. first.vault", u"     " + temp.Path("vaults/first.vault"),
        u"  2. second.vlt",  u"     " + temp.Path("vaults/second.vlt"), u""};
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(console.Row(4 + static_cast<int>(i)), rows[i]);
    EXPECT_EQ(console.ColorAt(2, 4), ConsoleColor::Gray);
    EXPECT_EQ(console.TextColor(5, temp.Path("vaults/first.vault")), ConsoleColor::DarkGray);
    EXPECT_EQ(console.ColorAt(2, 6), ConsoleColor::Gray);
    EXPECT_TRUE(console.FullRow(9).starts_with(u"  Select vault (1-2, 0 or ESC for vault menu): "));
    // No message for an answer that picks nothing.
    EXPECT_EQ(console.Row(10), u"");
    EXPECT_EQ(console.Cursor().Top, 10);

    if (c.picked == 0) {
      EXPECT_TRUE(StateSnapshot::Take() == before);
    } else {
      // A pick sets the vault path and turns remembering on.
      EXPECT_EQ(Program::s_vaultPath,
                temp.Path(c.picked == 1 ? "vaults/first.vault" : "vaults/second.vlt"));
      EXPECT_TRUE(Program::s_rememberVaultLocation);
    }
  }
}

TEST_F(RememberedVaultOfferTest, NothingToOfferLeavesScreenAndFileAlone) {
  // An empty file, a list with no surviving entry, and the older form with "False" all offer
  // nothing. No key is read and the file keeps its bytes.
  const std::string contents[] = {
      "",
      Listed({"vaults/gone.vault", "vaults/notes.txt", "vaults/folder.vault"}),
      "False\r\n" + temp.NativePath("vaults/first.vault") + "\r\n",
  };
  for (const std::string& content : contents) {
    SCOPED_TRACE(content);
    Remember(content);
    Vorlane::ScriptedPlatform platform(80, 25);
    platform.console.WriteLine(u"before");

    EXPECT_FALSE(Program::TryResolveRememberedVault());

    EXPECT_EQ(platform.console.Row(0), u"before");
    EXPECT_EQ(platform.console.CallCount(Vorlane::ConsoleOp::ReadKey), 0);
    EXPECT_EQ(temp.Read(listFile), content);
    EXPECT_TRUE(Program::s_vaultPath.empty());
  }
}

TEST_F(RememberedVaultOfferTest, OlderFormIsOfferedAndRewrittenInTheCurrentForm) {
  // The older form, "True" followed by a path, is offered. Escape picks nothing, yet the file is
  // still rewritten without the header line.
  Remember("True\r\n" + temp.NativePath("vaults/second.vlt") + "\r\n");
  Vorlane::ScriptedPlatform platform(80, 25);
  platform.console.QueueKey(Vorlane::ConsoleKey::Escape, u'\x1b');

  EXPECT_FALSE(Program::TryResolveRememberedVault());

  EXPECT_EQ(temp.Read(listFile), Listed({"vaults/second.vlt"}));
  EXPECT_GE(platform.console.FindRow(u"  1. second.vlt"), 0);
  EXPECT_GE(platform.console.FindRow(u"  Select vault (1-1, 0 or ESC for vault menu): "), 0);
}

TEST_F(RememberedVaultOfferTest, ListThatCannotBeRewrittenIsStillOffered) {
  Remember(Listed({"vaults/first.vault", "vaults/gone.vault"}));
  // With the rewrite blocked, the offer uses the filtered list it already holds. The file keeps
  // its missing entry.
  const TestSupport::SaveBlocker blocker(temp.NativePath(listFile));
  blocker.Block();
  Vorlane::ScriptedPlatform platform(80, 25);
  platform.console.QueueKeys(u"1\r");

  EXPECT_TRUE(Program::TryResolveRememberedVault());

  EXPECT_EQ(Program::s_vaultPath, temp.Path("vaults/first.vault"));
  EXPECT_EQ(temp.Read(listFile), Listed({"vaults/first.vault", "vaults/gone.vault"}));
}

// A list file beyond the size any real list reaches is not read: the offer
// says so in Red, waits for a key and offers nothing; a list of exactly
// the limit is still read. Neither file is changed, also not by recording
// the open vault's preference afterwards, which is refused.
TEST_F(RememberedVaultOfferTest, ListBeyondTheSizeLimitIsReportedAndKept) {
  const std::string listed = Listed({"vaults/first.vault"});
  for (const std::size_t size :
       {std::size_t{Program::kMaxRememberedListBytes}, std::size_t{Program::kMaxRememberedListBytes + 1}}) {
    SCOPED_TRACE(size);
    const bool tooLarge = size > Program::kMaxRememberedListBytes;
    // Spaces pad the list to exactly the limit, or one byte over it.
    const std::string content = listed + std::string(size - listed.size(), ' ');
    Remember(content);
    Vorlane::ScriptedPlatform platform(TestSupport::WidthForTempPaths(160), 25);
    // An oversized list waits for one key, which eats "x" and leaves Escape pending.
    platform.console.QueueKeys(u"x\x1b");

    EXPECT_FALSE(Program::TryResolveRememberedVault());

    const int error = platform.console.FindRow(u"  Error: Could not read the remembered vault locations: '" +
                                               temp.Path(listFile) + u"' is too large: more than 1 MiB.");
    EXPECT_EQ(error >= 0, tooLarge) << Vorlane::Utf16ToUtf8(platform.console.BufferText());
    if (tooLarge) {
      EXPECT_EQ(platform.console.ColorAt(2, error), ConsoleColor::Red);
      EXPECT_EQ(platform.console.PendingEvents(), 1u);
      EXPECT_EQ(temp.Read(listFile), content);
      Program::s_vaultPath = temp.Path("vaults/second.vlt");
      Program::s_rememberVaultLocation = true;
      try {
        // Saving the preference over an oversized list throws IoError and clears the remember
        // switch rather than overwriting the file.
        Program::SaveVaultLocationPreference();
        ADD_FAILURE() << "a list too large to read was rewritten";
      } catch (const Vorlane::IoError& error) {
        EXPECT_TRUE(error.Message().starts_with(u"'" + temp.Path(listFile) + u"' is too large: more than 1 MiB."));
      }
      // The vault is not remembered: the switch says so.
      EXPECT_FALSE(Program::s_rememberVaultLocation);
      EXPECT_EQ(temp.Read(listFile), content);
    } else {
      EXPECT_GE(platform.console.FindRow(u"  1. first.vault"), 0);
    }
  }
}

// A list that cannot be used is said once, in Red, naming what is wrong
// and what to do, and the offer is empty; the next use of the list in the
// same run (Load A Vault, say) says nothing more. A new run says it again.
TEST_F(RememberedVaultOfferTest, UnusableListIsReportedOncePerRun) {
  struct Case {
    const char* label;
    std::function<void()> spoil;
    std::function<std::u16string()> message;
  };
  const std::string folder = "data/Vorlane";
  const std::vector<Case> cases = {
      {"folder others may write to",
       [&] { ASSERT_EQ(::chmod(temp.NativePath(folder).c_str(), 0777), 0); },
       [&] {
         return u"  Error: Could not read the remembered vault locations: Others may write to the folder '" +
                temp.Path(folder) + u"' (mode 0777). The list is kept only in a folder of your own that nobody "
                u"else may write to.";
       }},
      {"link at the list's name",
       [&] {
         std::filesystem::remove(temp.NativePath(listFile));
         // The list's name becomes a link to the text file. The check at the end shows that the
         // text file is never written through the link.
         std::filesystem::create_symlink(temp.NativePath("vaults/notes.txt"), temp.NativePath(listFile));
       },
       [&] {
         return u"  Error: Could not read the remembered vault locations: '" + temp.Path(listFile) +
                u"' is a symbolic link. Check its owner and permissions, or remove it.";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    SetUp();
    Remember(Listed({"vaults/first.vault"}));
    c.spoil();
    const std::string notes = temp.Read("vaults/notes.txt");
    for (int run = 0; run < 2; ++run) {
      // Re-initialising the settings location begins a new run, so the error is reported again.
      Program::InitializeSettingsLocation();
      Vorlane::ScriptedPlatform platform(TestSupport::WidthForTempPaths(400), 25);
      // The error's wait for a key takes this "x", so no event remains pending.
      platform.console.QueueKeys(u"x");

      EXPECT_FALSE(Program::TryResolveRememberedVault());

      const std::u16string text = platform.console.BufferText();
      const int row = platform.console.FindRow(u"  Error: Could not read the remembered vault locations: ");
      ASSERT_GE(row, 0) << Vorlane::Utf16ToUtf8(text);
      EXPECT_EQ(platform.console.Row(row), c.message());
      EXPECT_EQ(platform.console.ColorAt(2, row), ConsoleColor::Red);
      EXPECT_EQ(platform.console.PendingEvents(), 0u);
      EXPECT_TRUE(Program::s_vaultPath.empty());

      // Later in the run: nothing more is said and nothing is offered.
      platform.console.Clear();
      EXPECT_TRUE(Program::ExistingRememberedVaults().empty());
      EXPECT_FALSE(Program::TryResolveRememberedVault());
      EXPECT_EQ(platform.console.FindRow(u"Error"), -1);
      // The second use in the same run reads no further key: the count stays at the one from the
      // error.
      EXPECT_EQ(platform.console.CallCount(Vorlane::ConsoleOp::ReadKey), 1);
    }
    EXPECT_EQ(temp.Read("vaults/notes.txt"), notes);
    // Restores the folder mode and removes the link so the next case and cleanup start from a
    // usable folder.
    ASSERT_EQ(::chmod(temp.NativePath(folder).c_str(), 0700), 0);
    std::filesystem::remove(temp.NativePath(listFile));
  }
}

}  // namespace
