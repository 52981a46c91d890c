/*
 * Tests for the interactive vault-creation flow and the vault file-name rules beneath it. Each
 * test queues keystrokes on a scripted console, runs Program::CreateNewVaultFlow, and then checks
 * three things: the rows and colours left on screen, the Program state globals, and the files
 * under the temporary folder. The flow reads name, location, remember answer, new password and
 * confirmation, in that order. Refusals pause on "Press any key to return...", so every script
 * ends with one extra key to dismiss them. PendingEvents() == 0 then shows that the flow consumed
 * exactly the scripted keys.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../vault/VaultTestSupport.h"
#include "AccessFlowSupport.h"
#include "access/CreateVault.h"
#include "access/RememberedVaultState.h"
#include "access/VaultFileNames.h"
#include "kit/ScriptedConsole.h"
#include "kit/Seams.h"
#include "platform/FileSystem.h"
#include "platform/Utf16.h"
#include "support/PromptHook.h"
#include "support/SaveBlocker.h"
#include "support/TempFolder.h"
#include "support/WideScreen.h"
#include "vault/AppState.h"
#include "vault/EncryptionEngine.h"
#include "vault/VaultContents.h"

namespace {

using TestSupport::TempFolder;
using Vorlane::ConsoleColor;
using Vorlane::ScriptedPlatform;
namespace Key = Vorlane::ConsoleKey;

// Used as both the new password and its confirmation; its 15 characters also give the 15 asterisks
// expected on the confirmation row.
const std::u16string kPassword = u"Abcdefghijkl1!x";

// Judging by the table, a name is trimmed and gets ".vault" only when it has no dot or ends in one
// ("a." becomes "a..vault", ".x" stays). The result may not exceed 100 UTF-16 units: 94 n plus
// ".vault" is 100 and passes, 95 n is 101 and is refused. Likewise 96 n plus ".txt" passes and 97
// n plus ".txt" is refused.
TEST(VaultFileNames, NormalizeTable) {
  struct Case {
    std::u16string typed;
    // An empty result marks a refused name; refusal is never signalled any other way here.
    std::u16string expected;  // empty: refused
  };
  const std::vector<Case> cases = {
      {u"a", u"a.vault"},
      {u"a.", u"a..vault"},
      {u".x", u".x"},
      {u"a.txt", u"a.txt"},
      {u"a.b.c", u"a.b.c"},
      {u"  work  ", u"work.vault"},
      {u"my vault", u"my vault.vault"},
      {u".", u""},
      {u"..", u""},
      {u" .. ", u""},
      {u"...", u"....vault"},
      {u"\"work\"", u""},
      {u"a\x01", u""},
      {u"a\x1F", u""},
      {std::u16string(u"a\0b", 3), u""},
      {u"\u00E9t\u00E9", u"\u00E9t\u00E9.vault"},
      {std::u16string(94, u'n'), std::u16string(94, u'n') + u".vault"},  // 100 units
      {std::u16string(95, u'n'), u""},                                    // 101 units
      {std::u16string(96, u'n') + u".txt", std::u16string(96, u'n') + u".txt"},
      {std::u16string(97, u'n') + u".txt", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Vorlane::Utf16ToUtf8(c.typed));
    EXPECT_EQ(Program::NormalizeVaultFileName(c.typed), c.expected);
  }
  // Each of the nine marks is refused even in the middle of an otherwise valid name.
  for (const char16_t c : std::u16string(u"\"<>|:*?\\/"))
    EXPECT_EQ(Program::NormalizeVaultFileName(u"a" + std::u16string(1, c) + u"b"), u"") << static_cast<int>(c);
  // Counts every unit of the Basic Multilingual Plane. The total pins the whole invalid set, so
  // making any other character invalid, or any of these valid, fails here.
  int invalid = 0;
  // The char32_t counter lets the loop reach 0xFFFF without wrapping, which a char16_t counter
  // would do forever.
  for (char32_t c = 0; c < 0x10000; ++c) invalid += Program::IsInvalidVaultFileNameCharacter(static_cast<char16_t>(c));
  EXPECT_EQ(invalid, 41);
}

// Every flow test runs in a temporary working folder, with the per-user list
// inside it and cheap key derivations.
class CreateVaultTest : public AccessTest::TempFolderFlowTest {
 protected:
  // Name and location typed, then Esc at the remember question (or as the
  // key that ends an error): nothing is derived or written.
  bool RunUpToRemember(std::u16string_view name, std::u16string_view location) {
    // Keys are queued before the flow starts and consumed in order. In an error case the name and
    // location fields are both still read, so the final Esc is the key that dismisses the error.
    platform.console.QueueKeys(name);
    platform.console.QueueKeys(u"\r");
    platform.console.QueueKeys(location);
    platform.console.QueueKeys(u"\r");
    platform.console.QueueKey(Key::Escape);
    return Program::CreateNewVaultFlow();
  }

  // The whole flow with the given remember key and confirmation.
  bool RunAll(std::u16string_view name, std::u16string_view location, char16_t rememberKey,
              std::u16string_view confirmation) {
    // Unlike RunUpToRemember, this reaches the password stage, so the cheap key-derivation costs
    // below matter here.
    auto& console = platform.console;
    console.QueueKeys(name);
    console.QueueKeys(u"\r");
    console.QueueKeys(location);
    console.QueueKeys(u"\r");
    console.QueueKeys(std::u16string(1, rememberKey));
    console.QueueKeys(kPassword);
    console.QueueKeys(u"\r");
    console.QueueKeys(confirmation);
    console.QueueKeys(u"\r");
    return Program::CreateNewVaultFlow();
  }

  // Returns -1 when the message is absent. When it is found, it also checks that the text starting
  // at column 2, after the two-space indent, is red.
  int ErrorRow(std::u16string_view message) const {
    const int row = platform.console.FindRow(u"  Error: " + std::u16string(message));
    if (row >= 0) {
      EXPECT_EQ(platform.console.ColorAt(2, row), ConsoleColor::Red);
    }
    return row;
  }

  // Scoped to each fixture instance, so every test derives keys with the cheap costs and the
  // normal costs return afterwards.
  EncryptionEngine::ScopedCostsForTesting cheap{VaultTest::kCheapCosts};
  ScriptedPlatform platform{TestSupport::WidthForTempPaths(100), 30};
};

// One row of the name-and-location table: what is typed, what exists beforehand, and either the
// refusal or the accepted path.
struct FlowCase {
  const char* label;
  std::u16string name;
  std::u16string location;
  std::function<void(const TempFolder&)> setup;
  std::u16string error;     // the refusal shown; empty when the name and place are accepted
  std::string vaultPath;    // relative to the temporary folder, when accepted
};

TEST_F(CreateVaultTest, NameAndLocationTable) {
  // Setups run inside the case's own temporary folder before the flow, so relative locations such
  // as "vaults" resolve there.
  const auto none = [](const TempFolder&) {};
  // Occupies the first two default names, so a blank name must move on to totp2.vault.
  const auto takeDefaults = [](const TempFolder& f) {
    f.Write("vaults/totp.vault", "x");
    f.Write("vaults/totp1.vault", "x");
  };
  // One emoji outside the BMP is a surrogate pair of two UTF-16 units: 47 make 94 units, plus
  // ".vault" is 100 and accepted; 48 make 96, plus 6 is 102 and refused.
  const std::u16string emoji = u"\U0001F600";
  std::u16string emoji47, emoji48;
  for (int i = 0; i < 47; ++i) emoji47 += emoji;
  emoji48 = emoji47 + emoji;
  const std::vector<FlowCase> cases = {
      {"plain name", u"a", u"vaults", none, u"", "vaults/a.vault"},
      {"trailing dot", u"a.", u"vaults", none, u"", "vaults/a..vault"},
      {"extension alone", u".x", u"vaults", none, u"", "vaults/.x"},
      {"other extension", u"a.txt", u"vaults", none, u"", "vaults/a.txt"},
      {"padded name", u"   padded  ", u"vaults", none, u"", "vaults/padded.vault"},
      {"100 units", std::u16string(94, u'n'), u"vaults", none, u"", "vaults/" + std::string(94, 'n') + ".vault"},
      {"101 units", std::u16string(95, u'n'), u"vaults", none, u"Vault name is invalid.", ""},
      {"47 emoji are 100 units", emoji47, u"vaults", none, u"",
       "vaults/" + Vorlane::Utf16ToUtf8(emoji47) + ".vault"},
      {"48 emoji are 102 units", emoji48, u"vaults", none, u"Vault name is invalid.", ""},
      {"colon", u"a:b", u"vaults", none, u"Vault name is invalid.", ""},
      {"slash", u"a/b", u"vaults", none, u"Vault name is invalid.", ""},
      {"backslash", u"a\\b", u"vaults", none, u"Vault name is invalid.", ""},
      {"question mark", u"a?b", u"vaults", none, u"Vault name is invalid.", ""},
      {"quoted name", u"\"work\"", u"vaults", none, u"Vault name is invalid.", ""},
      {"dot", u".", u"vaults", none, u"Vault name is invalid.", ""},
      {"dot dot", u" .. ", u"vaults", none, u"Vault name is invalid.", ""},
      {"blank name", u"", u"vaults", none, u"", "vaults/totp.vault"},
      {"white-space name", u"   ", u"vaults", none, u"", "vaults/totp.vault"},
      {"defaults taken", u"", u"vaults", takeDefaults, u"", "vaults/totp2.vault"},
      {"folder at the default name", u"",
       u"vaults", [](const TempFolder& f) { std::filesystem::create_directories(f.NativePath("vaults/totp.vault")); },
       u"", "vaults/totp1.vault"},
      {"existing name", u"taken", u"vaults", [](const TempFolder& f) { f.Write("vaults/taken.vault", "x"); },
       u"A vault with that name already exists in this location.", ""},
      {"existing name with its extension", u"taken.vault", u"vaults",
       [](const TempFolder& f) { f.Write("vaults/taken.vault", "x"); },
       u"A vault with that name already exists in this location.", ""},
      {"dangling link at the name", u"taken", u"vaults",
       [](const TempFolder& f) {
         // The link points at a file that does not exist. It must still count as taken, so the
         // name check looks at the link itself and not at its target.
         std::filesystem::create_directories(f.NativePath("vaults"));
         std::filesystem::create_symlink("elsewhere.vault", f.NativePath("vaults/taken.vault"));
       },
       u"A vault with that name already exists in this location.", ""},
      {"dangling link at the default name", u"", u"vaults",
       [](const TempFolder& f) {
         // At the default name, the same dangling link just makes the flow skip to the next
         // default, totp1.vault.
         std::filesystem::create_directories(f.NativePath("vaults"));
         std::filesystem::create_symlink("elsewhere.vault", f.NativePath("vaults/totp.vault"));
       },
       u"", "vaults/totp1.vault"},
      {"nested relative location", u"a", u"  deep/er/vaults  ", none, u"", "deep/er/vaults/a.vault"},
      {"quoted location with spaces", u"a", u"  \"my vaults\"  ", none, u"", "my vaults/a.vault"},
      {"trailing separator", u"a", u"vaults/", none, u"", "vaults/a.vault"},
      {"dot segments", u"a", u"x/../vaults/.", none, u"", "vaults/a.vault"},
      {"location is a file", u"a", u"plain.txt", [](const TempFolder& f) { f.Write("plain.txt", "x"); },
       u"Could not create/access vault location: ", ""},
  };
  // A fresh TempFolder and working folder per case keep files made by one case from changing the
  // outcome of the next.
  for (const FlowCase& c : cases) {
    SCOPED_TRACE(c.label);
    TempFolder place;
    TestSupport::WorkingFolder here(place.Native());
    c.setup(place);
    // Clears the state left by the previous case, so an s_vaultPath from an earlier case cannot
    // satisfy the empty-path check in a refused case.
    VaultTest::ResetAppState();
    platform.console.Clear();

    // Esc at the remember question makes the flow return false even for accepted names, before any
    // password is asked.
    EXPECT_FALSE(RunUpToRemember(c.name, c.location));
    EXPECT_EQ(platform.console.PendingEvents(), 0u);
    // No password is held yet, since the flow stopped before derivation.
    EXPECT_FALSE(Program::s_vaultPassword.has_value());
    if (c.error.empty()) {
      EXPECT_EQ(platform.console.FindRow(u"Error:"), -1) << Vorlane::Utf16ToUtf8(platform.console.WindowText());
      EXPECT_NE(platform.console.FindRow(u"  Remember this vault location on future launches? (Y/N): "), -1);
      EXPECT_EQ(Program::s_vaultPath, place.Path(c.vaultPath));
      EXPECT_EQ(Program::s_vaultName, Vorlane::GetFileName(place.Path(c.vaultPath)));
      // The location folder already exists before the password stage.
      EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(place.NativePath(c.vaultPath)).parent_path()));
      // symlink_status, unlike status, also catches a link, so this proves nothing at all (file,
      // folder or link) sits at the vault path yet.
      EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(place.NativePath(c.vaultPath))));
    } else {
      const int row = ErrorRow(c.error);
      EXPECT_NE(row, -1) << Vorlane::Utf16ToUtf8(platform.console.WindowText());
      // The "Press any key" prompt is searched from the error row down, so it must appear after
      // the message.
      EXPECT_NE(platform.console.FindRow(u"  Press any key to return...", row), -1);
      EXPECT_EQ(Program::s_vaultPath, u"");
    }
    // The case's own folder gains no "settings" entry, whether or not the name was accepted.
    EXPECT_FALSE(place.Exists("settings"));
  }
}

// The location is created (or checked) before the name is validated, so a refused name still
// leaves "made/here" behind.
TEST_F(CreateVaultTest, LocationFolderIsCreatedBeforeTheNameIsRefused) {
  EXPECT_FALSE(RunUpToRemember(u"a:b", u"made/here"));
  EXPECT_NE(ErrorRow(u"Vault name is invalid."), -1);
  EXPECT_TRUE(std::filesystem::is_directory(folder.NativePath("made/here")));
}

// The per-user data folder, not the program's: a build folder is wiped by a
// clean, and an installed program's folder is not writable.
TEST_F(CreateVaultTest, BlankOrQuotesOnlyLocationIsTheDataFolder) {
  // The fixture points the data folder at "settings" inside its temporary folder.
  const std::u16string dataFolder = Program::s_settingsDirectory;
  ASSERT_EQ(dataFolder, folder.Path("settings"));
  // Blank, white space, empty quotes and quoted spaces all mean the data folder once quotes and
  // blanks are stripped.
  for (const std::u16string location : {u"", u"   ", u"\"\"", u" \" \" "}) {
    SCOPED_TRACE(Vorlane::Utf16ToUtf8(location));
    VaultTest::ResetAppState();
    platform.console.Clear();
    EXPECT_FALSE(RunUpToRemember(u"probe", location));
    EXPECT_EQ(Program::s_vaultPath, Vorlane::CombinePath(dataFolder, u"probe.vault"));
  }
  // The data folder is made with owner-only permissions.
  EXPECT_EQ(folder.Mode("settings"), 0700u);
  // The location prompt shows the data folder with a trailing separator as its default.
  EXPECT_NE(platform.console.FindRow(u"  Location [" + dataFolder + u"/]: "), -1);
}

TEST_F(CreateVaultTest, ScreenTextsAndColours) {
  EXPECT_FALSE(RunUpToRemember(u"", u"vaults"));
  const auto& console = platform.console;
  // Row 2 holds the centred title; rows 4 and 5 are dark-gray hints, row 6 is empty, and row 7 is
  // the name prompt with the default shown in brackets.
  EXPECT_EQ(console.Row(2), TestSupport::CentredTitle(console.Model().Width(), u"CREATE NEW VAULT"));
  EXPECT_EQ(console.TextColor(4, u"  ESC cancels at any prompt."), ConsoleColor::DarkGray);
  EXPECT_EQ(console.TextColor(5, u"  Press ENTER for the default vault name/location."), ConsoleColor::DarkGray);
  EXPECT_EQ(console.Row(6), u"");
  EXPECT_EQ(console.Row(7), u"  Vault name [totp.vault]:");
}

// The one full creation: written at once, open, remembered, and the file
// opens again with its password, holding the carried-over line layout.
TEST_F(CreateVaultTest, CreatedVaultIsOpenRememberedAndReopens) {
  // Set before the flow so the reread file can show that display settings in force at creation are
  // written into the new vault.
  Program::s_showIssuer = true;
  Program::s_showProgressBar = false;
  // The quoted location resolves to the nested folder "vaults/new", which the flow creates.
  ASSERT_TRUE(RunAll(u"work", u"\"vaults/new\"", u'y', kPassword));
  const std::u16string path = folder.Path("vaults/new/work.vault");
  EXPECT_EQ(Program::s_vaultPath, path);
  EXPECT_EQ(Program::s_vaultName, u"work.vault");
  ASSERT_TRUE(Program::s_vaultPassword.has_value());
  EXPECT_TRUE(Program::PasswordsEqual(Program::s_vaultPassword->view(), VaultTest::Chars(kPassword).view()));
  EXPECT_TRUE(Program::s_rememberVaultLocation);
  EXPECT_FALSE(Program::s_keyfileEnabled);
  // The vault file is owner read-write only.
  EXPECT_EQ(folder.Mode("vaults/new/work.vault"), 0600u);
  // The write left no temporary save file beside the vault.
  EXPECT_EQ(TestSupport::TemporarySavesBeside(folder.NativePath("vaults/new/work.vault")), 0);
  EXPECT_EQ(Program::ReadRememberedVaultPaths(), std::vector<std::u16string>{path});

  const auto& console = platform.console;
  EXPECT_NE(console.FindRow(u"  Vault: work.vault"), -1);
  EXPECT_NE(console.FindRow(u"  Path : " + path), -1);
  // The policy header and the rows under it are found relative to each other, so the header's row
  // number may move freely.
  const int policy = console.FindRow(u"  Password policy:");
  EXPECT_EQ(console.TextColor(policy, u"  Password policy:"), ConsoleColor::DarkGray);
  EXPECT_EQ(console.Row(policy + 1), u"    \u2022 At least 14 characters");
  EXPECT_EQ(console.Row(policy + 5), u"    \u2022 At least one symbol");
  EXPECT_NE(console.FindRow(u"  Confirm password: " + std::u16string(kPassword.size(), u'*')), -1);

  // Reads and decrypts the file with only the password; RequiresKeyfile false means an empty
  // keyfile span is the right third argument.
  Vorlane::SecureBytes image = Vorlane::ReadRegularFile(path);
  EXPECT_FALSE(EncryptionEngine::RequiresKeyfile(image.view()));
  Vorlane::SecureBytes contents =
      EncryptionEngine::Decrypt(image.view(), VaultTest::Chars(kPassword).view(), std::span<const std::uint8_t>{});
  // State is reset before loading, so the values checked next come from the decrypted plaintext
  // and not from what the flow left behind.
  VaultTest::ResetAppState();
  Program::LoadVaultPlaintext(contents.view());
  EXPECT_EQ(Program::s_vaultName, u"work.vault");
  EXPECT_TRUE(Program::s_entries.empty());
  EXPECT_TRUE(Program::s_automaticSave);
  EXPECT_FALSE(Program::s_hideCodes);
  EXPECT_FALSE(Program::s_expirationSound);
  EXPECT_TRUE(Program::s_showIssuer);
  EXPECT_FALSE(Program::s_showProgressBar);
}

// The list starts with the new vault's path and one other entry. Answering N removes that path but
// leaves the other entry in place.
TEST_F(CreateVaultTest, AnsweringNoTakesTheLocationOffTheList) {
  const std::u16string other = folder.Path("other.vault");
  const std::u16string path = folder.Path("vaults/totp.vault");
  Program::WriteRememberedVaultPaths({path, other});
  ASSERT_TRUE(RunAll(u"", u"vaults", u'n', kPassword));
  EXPECT_FALSE(Program::s_rememberVaultLocation);
  EXPECT_TRUE(folder.Exists("vaults/totp.vault"));
  EXPECT_EQ(Program::ReadRememberedVaultPaths(), std::vector<std::u16string>{other});
}

TEST_F(CreateVaultTest, MismatchOrEscWritesNothingAndLeavesNoVaultOpen) {
  struct Case {
    const char* label;
    std::function<void(Vorlane::ScriptedConsole&)> passwords;
    bool mismatch;
  };
  const std::vector<Case> cases = {
      {"mismatch", [](auto& c) { c.QueueKeys(kPassword + u"\r" + kPassword + u"?\rx"); }, true},
      {"esc at the confirmation", [](auto& c) { c.QueueKeys(kPassword + u"\rAbc\x1B"); }, false},
      {"esc in the new password", [](auto& c) { c.QueueKeys(u"Abc\x1B"); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    VaultTest::ResetAppState();
    platform.console.Clear();
    // Name, location and Y at the remember question; only the password keys differ between cases.
    platform.console.QueueKeys(u"work\rvaults\ry");
    c.passwords(platform.console);
    EXPECT_FALSE(Program::CreateNewVaultFlow());
    EXPECT_EQ(platform.console.PendingEvents(), 0u);
    // Only a real mismatch shows the red error; either Esc leaves silently.
    EXPECT_EQ(ErrorRow(u"Passwords do not match.") != -1, c.mismatch);
    EXPECT_FALSE(Program::s_vaultPassword.has_value());
    EXPECT_FALSE(folder.Exists("vaults/work.vault"));
    EXPECT_FALSE(folder.Exists("settings/vault-location.cfg"));
  }
}

// The vault is written before the list is touched: a list that cannot be
// updated is reported, and the new vault stays open.
TEST_F(CreateVaultTest, ListThatCannotBeUpdatedLeavesTheVaultOpen) {
  // A regular file named "blocker" means no folder can be made under it, so saving the remembered
  // list must fail.
  folder.Write("blocker", "x");
  Program::s_settingsDirectory = folder.Path("blocker/Vorlane");
  Program::s_vaultLocationFile = folder.Path("blocker/Vorlane/vault-location.cfg");
  // The trailing x dismisses the list error once the vault is already saved.
  platform.console.QueueKeys(u"work\rvaults\ry" + kPassword + u"\r" + kPassword + u"\rx");
  // The flow still returns true: the vault is written before the list is touched.
  EXPECT_TRUE(Program::CreateNewVaultFlow());
  EXPECT_EQ(platform.console.PendingEvents(), 0u);
  EXPECT_NE(platform.console.FindRow(u"  Error: Could not update the remembered vault locations: "), -1);
  EXPECT_TRUE(Program::s_vaultPassword.has_value());
  EXPECT_TRUE(folder.Exists("vaults/work.vault"));
}

// A data folder others may write to is no default for a vault: Enter at
// the location refuses, naming the folder, and nothing is made in it. A
// typed location still works. The list cannot be kept there: once that was
// told (at start-up), creating a vault says nothing more of it, after Y as
// after N, and the vault counts as not remembered.
TEST_F(CreateVaultTest, DataFolderOthersMayWriteToIsNoDefaultAndKeepsNoList) {
  std::filesystem::create_directories(folder.NativePath("settings"));
  // Group-writable data folder. The vault location default and the remembered list both refuse it.
  ASSERT_EQ(::chmod(folder.NativePath("settings").c_str(), 0770), 0);
  const auto inSettings = [&] {
    return std::distance(std::filesystem::directory_iterator(folder.NativePath("settings")), {});
  };

  EXPECT_FALSE(RunUpToRemember(u"", u""));
  EXPECT_NE(ErrorRow(u"Could not create/access vault location: Others may write to the folder '"), -1);
  // Newlines are removed because the long message with the folder path and mode wraps across
  // console rows.
  std::u16string shown = platform.console.BufferText();
  std::erase(shown, u'\n');
  EXPECT_NE(shown.find(u"Others may write to the folder '" + folder.Path("settings") + u"' (mode 0770)."),
            std::u16string::npos)
      << Vorlane::Utf16ToUtf8(shown);
  EXPECT_EQ(inSettings(), 0);

  // ExistingRememberedVaults reports its read error and waits for a key, which this x supplies.
  platform.console.QueueKeys(u"x");
  EXPECT_TRUE(Program::ExistingRememberedVaults().empty());
  EXPECT_NE(platform.console.FindRow(u"  Error: Could not read the remembered vault locations: "), -1);
  // The name is the answer key itself, so the Y and N rounds write "y.vault" and "n.vault" and do
  // not collide.
  for (const char16_t key : {u'y', u'n'}) {
    SCOPED_TRACE(static_cast<char>(key));
    // Unloading the vault from the previous round gives each round a clean start.
    Program::UnloadVault();
    platform.console.Clear();
    const std::u16string name(1, key);
    ASSERT_TRUE(RunAll(name, u"vaults", key, kPassword));
    EXPECT_EQ(platform.console.PendingEvents(), 0u);
    // Neither answer produces an error now that the list problem has already been reported.
    EXPECT_EQ(platform.console.FindRow(u"Error"), -1) << Vorlane::Utf16ToUtf8(platform.console.BufferText());
    EXPECT_FALSE(Program::s_rememberVaultLocation);
    EXPECT_TRUE(folder.Exists("vaults/" + Vorlane::Utf16ToUtf8(name) + ".vault"));
  }
  // Nothing was created in the group-writable folder across all the runs.
  EXPECT_EQ(inSettings(), 0);
}

// Something in the way of the save's temporary file makes the save fail
// after the derivation: reported, and no vault counts as open.
TEST_F(CreateVaultTest, FailedSaveIsReportedAndLeavesNothingOpen) {
  // The blocker obstructs the temporary save beside work.vault, so the save fails only after the
  // key derivation has run.
  const TestSupport::SaveBlocker blocker(folder.NativePath("vaults/work.vault"));
  std::filesystem::create_directories(folder.NativePath("vaults"));
  blocker.Block();
  platform.console.QueueKeys(u"work\rvaults\ry" + kPassword + u"\r" + kPassword + u"\rx");
  EXPECT_FALSE(Program::CreateNewVaultFlow());
  EXPECT_EQ(platform.console.PendingEvents(), 0u);
  const int error = platform.console.FindRow(u"  Error: ");
  ASSERT_NE(error, -1);
  // The error row names the vault file that could not be saved.
  EXPECT_NE(platform.console.Row(error).find(u"work.vault"), std::u16string::npos);
  EXPECT_NE(platform.console.FindRow(u"  Press any key to return...", error), -1);
  // The failed save leaves no password, no path and no vault file, so no vault counts as open.
  EXPECT_FALSE(Program::s_vaultPassword.has_value());
  EXPECT_EQ(Program::s_vaultPath, u"");
  EXPECT_FALSE(folder.Exists("vaults/work.vault"));
  EXPECT_FALSE(folder.Exists("settings/vault-location.cfg"));
}

}  // namespace

namespace {

// A vault (another one, made meanwhile by another window) appears at the
// chosen name while the password is typed: the new vault replaces nothing,
// the user is told the name is taken, and no vault is open.
TEST_F(CreateVaultTest, VaultThatAppearsWhileThePasswordIsTypedIsKept) {
  // Covers a typed name and the blank default name. The default is chosen before the password
  // prompt, so the flow does not move on to totp1.vault when totp.vault appears.
  for (const char16_t* name : {u"work", u""}) {
    SCOPED_TRACE(Vorlane::Utf16ToUtf8(name));
    VaultTest::ResetAppState();
    TestSupport::PromptHookPlatform hooked(100, 30);
    const std::string file = *name == 0 ? "vaults/totp.vault" : "vaults/work.vault";
    // The hook runs when the password prompt is drawn, creating the other vault between the name
    // check and the save.
    hooked.console.WhenShown(u"Master password:", [&] { folder.Write(file, "another vault"); });
    hooked.console.QueueKeys(std::u16string(name) + u"\rvaults\ry" + kPassword + u"\r" + kPassword + u"\rx");

    EXPECT_FALSE(Program::CreateNewVaultFlow());

    // Confirms the hook actually fired, so the refusal comes from the late check and not from the
    // early one.
    EXPECT_TRUE(hooked.console.Ran());
    EXPECT_EQ(hooked.console.PendingEvents(), 0u);
    const int row = hooked.console.FindRow(u"  Error: A vault with that name already exists in this location.");
    ASSERT_NE(row, -1) << Vorlane::Utf16ToUtf8(hooked.console.BufferText());
    EXPECT_EQ(hooked.console.ColorAt(2, row), ConsoleColor::Red);
    // The other vault's bytes are untouched and no temporary save remains beside it.
    EXPECT_EQ(folder.Read(file), "another vault");
    EXPECT_EQ(TestSupport::TemporarySavesBeside(folder.NativePath(file)), 0);
    EXPECT_FALSE(Program::s_vaultPassword.has_value());
    EXPECT_FALSE(folder.Exists("settings/vault-location.cfg"));
    // Removed so the folder is empty of vault files when the next iteration starts.
    std::filesystem::remove(folder.NativePath(file));
  }
}

}  // namespace
