/*
 * Tests the keyfile popup and its line reader. PromptForKeyfileHashPopup draws a framed box, reads
 * a path, and either returns a digest of the file's bytes or refuses the answer with a red row and
 * asks again; Esc returns nullopt. K on an empty field switches to a CREATE KEYFILE box that
 * writes 32 random bytes to a new file. The dialog refuses to read from, or write over, the vault
 * file or its temporary save file, even when they are reached through links or dot segments. Tests
 * that stop mid-dialog let the script run out and inspect the screen left behind.
 */
#include "access/KeyfileDialogs.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "KeyfileTestSupport.h"
#include "access/KeyfileDigest.h"
#include "kit/ScriptedConsole.h"
#include "kit/Seams.h"
#include "crypto/Random.h"
#include "platform/Utf16.h"
#include "support/TempFolder.h"
#include "vault/AppState.h"

namespace {

using namespace KeyfileTest;
using TestSupport::TempFolder;
using TestSupport::WorkingFolder;
using Vorlane::ConsoleColor;
using Vorlane::ScriptExhaustedError;
namespace Key = Vorlane::ConsoleKey;

// Contents of the fixture's vault file; the tests compare it after each run to show the vault was
// neither read into a digest nor overwritten.
constexpr const char* kVaultBytes = "VRLN\x03 the vault";

// Bytes 01 02 03 ... in place of the secure random source.
Vorlane::ScopedRandomSource CountingRandom() {
  // Each request starts again at 01. A 32-byte keyfile therefore holds the bytes 01 to 20 hex, the
  // content compared in the generated-keyfile test. The returned scope object keeps the
  // replacement active until it is destroyed.
  return Vorlane::ScopedRandomSource([](std::span<std::uint8_t> out) {
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(i + 1);
  });
}

class KeyfileDialogsTest : public ::testing::Test {
 protected:
  Vorlane::ScriptedPlatform platform{kWidth, kHeight};
  Vorlane::ScriptedConsole& console = platform.console;
  TempFolder temp;
  WorkingFolder cwd{temp.Native()};

  // The vault path is set so the dialog can recognise the vault. "k.key" has the same bytes as
  // "abc.key" and so the same digest. "here" links to the folder itself, reaching the vault by
  // another path. The FIFO and "sub" are entries that are not regular files.
  void SetUp() override {
    Program::UnloadVault();
    temp.Write("work.vault", kVaultBytes);
    Program::s_vaultPath = temp.Path("work.vault");
    temp.Write("empty.key", "");
    temp.Write("abc.key", "abc");
    temp.Write("k.key", "abc");
    temp.Write("my keys/a b.key", "abc");
    ASSERT_EQ(::symlink(temp.NativePath("work.vault").c_str(), temp.NativePath("vault-link").c_str()), 0);
    ASSERT_EQ(::symlink(temp.Native().c_str(), temp.NativePath("here").c_str()), 0);
    ::mkfifo(temp.NativePath("fifo").c_str(), 0600);
    std::filesystem::create_directory(temp.NativePath("sub"));
  }
  void TearDown() override { Program::UnloadVault(); }

  std::optional<Vorlane::SecureBytes> Run() { return Program::PromptForKeyfileHashPopup(); }

  // Runs the dialog until it waits for a key the script does not have, and
  // leaves the screen as it stood then.
  void RunUntilWaiting() { EXPECT_THROW(Run(), ScriptExhaustedError); }

  // Sorted so a before-and-after comparison ignores the order in which the directory is listed.
  std::vector<std::string> FilesInTemp() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(temp.Native()))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

// One window size with the box position and width it should produce.
struct GeometryCase {
  int width;
  int height;
  int left;
  int top;
  int boxWidth;
};

class KeyfileDialogGeometry : public ::testing::TestWithParam<GeometryCase> {};

// inner is the box width minus the frame and one blank on each side; framed() cuts or pads text to
// that width.
TEST_P(KeyfileDialogGeometry, BoxIsSizedCentredAndCutsItsTexts) {
  const GeometryCase c = GetParam();
  Vorlane::ScriptedPlatform platform(c.width, c.height);
  auto& console = platform.console;
  console.QueueKey(Key::Escape);
  EXPECT_FALSE(Program::PromptForKeyfileHashPopup().has_value());

  // In the four cases the box width is the window width minus 4, held between 62 and 88, and left
  // is half the spare width. For example, 100 wide gives 88 and left 6, and 64 wide gives 62 and
  // left 1.
  const int inner = c.boxWidth - 4;
  const std::u16string pad(static_cast<std::size_t>(c.left), u' ');
  auto framed = [&](std::u16string_view text) {
    std::u16string cell(text.substr(0, static_cast<std::size_t>(inner)));
    cell.resize(static_cast<std::size_t>(inner), u' ');
    return pad + u"\u2502 " + cell + u" \u2502";
  };
  const std::u16string rule(static_cast<std::size_t>(c.boxWidth - 2), u'\u2500');
  const std::vector<std::u16string> expected = {
      pad + u"\u250C" + rule + u"\u2510",
      framed(u"ENABLE KEYFILE"),
      framed(u""),
      framed(u"A keyfile is an additional secret used together with your master password."),
      framed(u"It can be any of your files or a file created here."),
      framed(u"The exact bytes of the file become part of the vault's unlock credentials."),
      framed(u"If the keyfile is lost or even a single byte changes, the vault cannot be"),
      framed(u"unlocked. Keep a secure backup and enable this only if you understand the risk."),
      framed(u""),
      framed(u"Keyfile path:"),
      framed(u""),
      framed(u"Enter  Use path    K  Create Keyfile    Esc  Cancel"),
      pad + u"\u2514" + rule + u"\u2518",
  };
  for (int i = 0; i < static_cast<int>(expected.size()); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(console.Row(c.top + i), expected[static_cast<std::size_t>(i)]);
  }
  // The row above the box, when there is one, stays empty.
  if (c.top > 0) {
    EXPECT_EQ(console.Row(c.top - 1), u"");
  }
  EXPECT_EQ(console.Row(c.top + 13), u"");
  // Esc leaves the cursor in the field without a line end.
  EXPECT_EQ(console.Cursor().Left, c.left + 2);
  EXPECT_EQ(console.Cursor().Top, c.top + 10);
}

// The 12-row window is shorter than the box, so the box starts at row 0.
INSTANTIATE_TEST_SUITE_P(Windows, KeyfileDialogGeometry,
                         ::testing::Values(GeometryCase{100, 30, 6, 7, 88},   // widest box, centred
                                           GeometryCase{66, 30, 2, 7, 62},    // narrowest box, texts cut at 58
                                           GeometryCase{87, 20, 2, 2, 83},    // every text whole from here on
                                           GeometryCase{64, 12, 1, 0, 62}));  // window shorter than the box

TEST_F(KeyfileDialogsTest, RowColours) {
  // kTopWithError is the top used when an error row is present, one row higher than without it.
  // The error sits at t+11, a blank row at t+12, the key hints at t+13 and the bottom border at
  // t+14.
  console.QueueKeys(u"\r");  // a blank answer brings the error row
  console.QueueKey(Key::Escape);
  EXPECT_FALSE(Run().has_value());
  const int t = kTopWithError;
  EXPECT_EQ(console.ColorAt(kLeft, t), ConsoleColor::DarkGray);
  EXPECT_EQ(console.ColorAt(kLeft, t + 5), ConsoleColor::DarkGray);
  // Both the left border column and the right border column are dark gray.
  EXPECT_EQ(console.ColorAt(kLeft + 1 + kInner + 2, t + 5), ConsoleColor::DarkGray);
  EXPECT_EQ(console.TextColor(t + 1, u"ENABLE KEYFILE"), ConsoleColor::White);
  EXPECT_EQ(console.TextColor(t + 4, u"It can be any of your files"), ConsoleColor::Yellow);
  EXPECT_EQ(console.TextColor(t + 9, u"Keyfile path:"), ConsoleColor::Gray);
  EXPECT_EQ(console.TextColor(t + 11, u"Enter a keyfile path, press K to create one, or Esc to cancel."),
            ConsoleColor::Red);
  EXPECT_EQ(Inside(console, t + 12), u"");
  EXPECT_EQ(console.TextColor(t + 13, u"Enter  Use path    K  Create Keyfile    Esc  Cancel"), ConsoleColor::DarkGray);
  EXPECT_EQ(console.Row(t + 14).substr(kLeft, 1), u"\u2514");
  // After the dialog closes, the console colour is back to gray.
  EXPECT_EQ(console.CurrentColor(), ConsoleColor::Gray);
}

TEST_F(KeyfileDialogsTest, TypedTextIsWhiteAndRunsPastTheFrame) {
  // 90 characters is wider than any inner field. FullRow shows the echo is not clipped at the
  // frame.
  const std::u16string longText(90, u'x');
  console.QueueKeys(longText);
  RunUntilWaiting();
  const std::u16string row = console.FullRow(kTop + 10);
  EXPECT_EQ(row.substr(kLeft + 2, 90), longText);
  EXPECT_EQ(console.ColorAt(kLeft + 2, kTop + 10), ConsoleColor::White);
}

TEST_F(KeyfileDialogsTest, AcceptedAnswersGiveTheFileDigest) {
  struct Case {
    std::u16string typed;
    const char* digest;
  };
  // Paths are trimmed and unquoted and may be absolute or relative to the working folder.
  const Case cases[] = {
      {temp.Path("abc.key"), kAbcDigest},
      {u"  \"" + temp.Path("my keys/a b.key") + u"\"  ", kAbcDigest},
      {u"\"my keys/a b.key\"", kAbcDigest},
      {u"empty.key", kEmptyDigest},
      // A path that begins with k is typed after a blank or in quotes.
      {u" k.key", kAbcDigest},
      {u"\"k.key\"", kAbcDigest},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Vorlane::Utf16ToUtf8(c.typed));
    console.QueueKeys(c.typed + u"\r");
    const auto digest = Run();
    ASSERT_TRUE(digest.has_value());
    EXPECT_EQ(Hex(*digest), c.digest);
    EXPECT_EQ(console.PendingEvents(), 0u);
  }
}

TEST_F(KeyfileDialogsTest, RefusedAnswersShowWhyAndAskAgain) {
  // A name in the form of a save file for work.vault; reading it as a keyfile must be refused.
  temp.Write("work.vault.0123456789abcdef.tmp", "left by a failed save");
  struct Case {
    std::u16string typed;
    std::u16string error;
  };
  const Case cases[] = {
      {u"   ", u"Enter a keyfile path, press K to create one, or Esc to cancel."},
      {u"\"\"", u"Enter a keyfile path, press K to create one, or Esc to cancel."},
      {temp.Path("work.vault"), u"The vault file itself cannot be used as its keyfile."},
      {u"./sub/../work.vault", u"The vault file itself cannot be used as its keyfile."},
      {u"vault-link", u"The vault file itself cannot be used as its keyfile."},
      {u"here/work.vault", u"The vault file itself cannot be used as its keyfile."},
      {u"work.vault.0123456789abcdef.tmp", u"The vault's temporary save file cannot be used as its keyfile."},
      {u"here/work.vault.0123456789abcdef.tmp", u"The vault's temporary save file cannot be used as its keyfile."},
      // A FIFO would block a plain open until a writer came: refused at once.
      {u"fifo", u"Could not read keyfile: '" + temp.Path("fifo") + u"' is not a regular file."},
      {u"missing.key", u"Could not read keyfile: Could not find file '" + temp.Path("missing.key") + u"'."},
      {u"sub", u"Could not read keyfile: '" + temp.Path("sub") + u"' is not a regular file."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Vorlane::Utf16ToUtf8(c.typed));
    console.Clear();
    console.QueueKeys(c.typed + u"\r");
    RunUntilWaiting();
    // Errors longer than the inner width are cut at kInner.
    EXPECT_EQ(Inside(console, kTopWithError + 11), c.error.substr(0, kInner));
    EXPECT_EQ(console.ColorAt(kLeft + 2, kTopWithError + 11), ConsoleColor::Red);
    // The field is open again for the next answer.
    EXPECT_EQ(console.Cursor().Top, kTopWithError + 10);
  }
  // Neither the vault nor the save file was changed by any refused answer.
  EXPECT_EQ(temp.Read("work.vault"), kVaultBytes);
  EXPECT_EQ(temp.Read("work.vault.0123456789abcdef.tmp"), "left by a failed save");
}

TEST_F(KeyfileDialogsTest, AfterARefusalTheNextAnswerIsTakenAndEscCancels) {
  // The refused first path is followed in the same run by an accepted one, without restarting the
  // dialog.
  console.QueueKeys(u"missing.key\rabc.key\r");
  const auto digest = Run();
  ASSERT_TRUE(digest.has_value());
  EXPECT_EQ(Hex(*digest), kAbcDigest);

  // After refusing the vault itself, partly typed text and Esc still cancel the dialog.
  console.QueueKeys(u"work.vault\r");
  console.QueueKeys(u"abc");
  console.QueueKey(Key::Escape);
  EXPECT_FALSE(Run().has_value());
  EXPECT_EQ(console.PendingEvents(), 0u);
}

TEST_F(KeyfileDialogsTest, WithoutAVaultPathAnyFileIsAKeyfile) {
  // With no vault path there is nothing to compare against, so the vault file itself is accepted.
  Program::s_vaultPath.clear();
  console.QueueKeys(u"work.vault\r");
  const auto digest = Run();
  ASSERT_TRUE(digest.has_value());
  // The digest is always 32 bytes long.
  EXPECT_EQ(digest->size(), 32u);
}

struct LineCase {
  const char* name;
  std::vector<Vorlane::KeyInfo> keys;
  std::optional<std::u16string> result;
};

// Assumes the letter key codes run consecutively from Key::A; lower-case letters map to the same
// key as upper-case.
Vorlane::KeyInfo Letter(char16_t c, unsigned modifiers = Vorlane::ConsoleModifiers::None) {
  const char16_t upper = (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c;
  return {Key::A + (upper - u'A'), c, modifiers};
}
// Ctrl+K: the K key delivering the control code 0B.
const Vorlane::KeyInfo kCtrlK{Key::A + ('K' - 'A'), u'\x0b', Vorlane::ConsoleModifiers::Control};
const Vorlane::KeyInfo kEnter{Key::Enter, u'\r', 0};
const Vorlane::KeyInfo kEsc{Key::Escape, u'\x1b', 0};
const Vorlane::KeyInfo kBack{Key::Backspace, u'\b', 0};
const Vorlane::KeyInfo kLeftArrow{Key::LeftArrow, 0, 0};

TEST(KeyfileLineInput, KOnAnEmptyFieldAsksForANewKeyfile) {
  // The line reader returns this value in place of typed text to ask for a new keyfile.
  const std::u16string sentinel(Program::kCreateKeyfileSentinel);
  const LineCase cases[] = {
      {"k", {Letter(u'k')}, sentinel},
      {"K", {Letter(u'K', Vorlane::ConsoleModifiers::Shift)}, sentinel},
      {"Ctrl+K", {kCtrlK}, sentinel},
      {"text then k", {Letter(u'a'), Letter(u'k'), kEnter}, u"ak"},
      {"erased back to empty", {Letter(u'x'), kBack, Letter(u'k')}, sentinel},
      {"Backspace on empty", {kBack, kBack, Letter(u'K')}, sentinel},
      {"arrow ignored", {kLeftArrow, Letter(u'a'), kEnter}, u"a"},
      {"Ctrl+K after text is dropped", {Letter(u'a'), kCtrlK, kEnter},
       u"a"},
      {"empty Enter", {kEnter}, u""},
      {"Esc", {Letter(u'a'), kEsc}, std::nullopt},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    Vorlane::ScriptedPlatform platform(80, 25);
    for (const auto& key : c.keys) platform.console.QueueKey(key);
    EXPECT_EQ(Program::ReadLineOrCancelWithKeyfileCreate(u""), c.result);
    EXPECT_EQ(platform.console.PendingEvents(), 0u);
  }
}

TEST(KeyfileLineInput, EchoesWithoutALineEndUnlessEnter) {
  Vorlane::ScriptedPlatform platform(80, 25);
  auto& console = platform.console;
  console.QueueKeys(u"abc\b");
  console.QueueKey(kEsc);
  EXPECT_FALSE(Program::ReadLineOrCancelWithKeyfileCreate(u"Path: ").has_value());
  // The backspace erased the c; Esc leaves the cursor after "Path: ab" at column 8 on the same
  // row.
  EXPECT_EQ(console.Row(0), u"Path: ab");
  EXPECT_EQ(console.Cursor().Top, 0);
  EXPECT_EQ(console.Cursor().Left, 8);

  console.QueueKeys(u"k");
  // The shortcut also returns without moving to a new line.
  EXPECT_EQ(Program::ReadLineOrCancelWithKeyfileCreate(u""), std::u16string(Program::kCreateKeyfileSentinel));
  EXPECT_EQ(console.Cursor().Top, 0);

  console.QueueKeys(u"z\r");
  EXPECT_EQ(Program::ReadLineOrCancelWithKeyfileCreate(u""), u"z");
  // Only Enter ends the line, moving the cursor to column 0 of the next row.
  EXPECT_EQ(console.Cursor().Top, 1);
  EXPECT_EQ(console.Cursor().Left, 0);
}

TEST_F(KeyfileDialogsTest, GeneratedKeyfileHoldsThirtyTwoRandomBytes) {
  const auto random = CountingRandom();
  // K opens the create box; the quoted path contains a space and two folders that do not exist
  // yet, which are created.
  console.QueueKeys(u"k\"new folder/deeper/gen.key\"\r");
  const auto digest = Run();
  ASSERT_TRUE(digest.has_value());
  EXPECT_EQ(Hex(*digest), kCountingDigest);
  std::string expected(32, '\0');
  for (int i = 0; i < 32; ++i) expected[static_cast<std::size_t>(i)] = static_cast<char>(i + 1);
  EXPECT_EQ(temp.Read("new folder/deeper/gen.key"), expected);
  // The keyfile is owner read-write only.
  EXPECT_EQ(temp.Mode("new folder/deeper/gen.key"), 0600u);

  // The CREATE KEYFILE box covers rows 0 to 9; the ENABLE KEYFILE rows
  // below stay.
  EXPECT_EQ(Inside(console, kTop + 1), u"CREATE KEYFILE");
  EXPECT_EQ(console.TextColor(kTop + 3, u"A keyfile is going to be generated."), ConsoleColor::Yellow);
  EXPECT_EQ(Inside(console, kTop + 6), u"");
  EXPECT_EQ(console.TextColor(kTop + 7, u"Save keyfile as:"), ConsoleColor::Gray);
  // Row kTop+8 is the input row of the create box, with the typed path echoed after the left
  // border.
  EXPECT_EQ(console.Row(kTop + 8).substr(0, kLeft + 2), std::u16string(kLeft, u' ') + u"\u2502 ");
  EXPECT_EQ(console.Row(kTop + 9).substr(kLeft, 1), u"\u2514");
  EXPECT_EQ(Inside(console, kTop + 11), u"Enter  Use path    K  Create Keyfile    Esc  Cancel");
}

TEST_F(KeyfileDialogsTest, RealRandomKeyfilesDiffer) {
  // Both answers are queued before either run; the second Run consumes the keys the first left
  // behind.
  console.QueueKeys(u"k" + temp.Path("one.key") + u"\r");
  console.QueueKeys(u"k" + temp.Path("two.key") + u"\r");
  const auto first = Run();
  const auto second = Run();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(temp.Read("one.key").size(), 32u);
  EXPECT_EQ(temp.Read("two.key").size(), 32u);
  // Both the file bytes and the digests differ between the two keyfiles.
  EXPECT_NE(temp.Read("one.key"), temp.Read("two.key"));
  EXPECT_NE(Hex(*first), Hex(*second));
}

TEST_F(KeyfileDialogsTest, NewKeyfileNeverReplacesAFile) {
  temp.Write("taken.key", "abc");
  // The create box refuses an existing file, reports it in red and waits for a key.
  console.QueueKeys(u"ktaken.key\r");
  RunUntilWaiting();
  EXPECT_EQ(Inside(console, kTop + 6),
            (u"Could not create keyfile: The file '" + temp.Path("taken.key") + u"' already exists.").substr(0, kInner));
  EXPECT_EQ(console.ColorAt(kLeft + 2, kTop + 6), ConsoleColor::Red);
  EXPECT_EQ(console.TextColor(kTop + 7, u"Press any key to try again."), ConsoleColor::DarkGray);
  EXPECT_EQ(temp.Read("taken.key"), "abc");

  // A key brings the CREATE box back; Esc there returns to a fresh
  // ENABLE KEYFILE box without an error row.
  console.QueueKeys(u"ktaken.key\rx");
  console.QueueKey(kEsc);
  RunUntilWaiting();
  EXPECT_EQ(Inside(console, kTop + 1), u"ENABLE KEYFILE");
  EXPECT_EQ(Inside(console, kTop + 11), u"Enter  Use path    K  Create Keyfile    Esc  Cancel");
  EXPECT_EQ(console.FindRow(u"Could not create keyfile"), -1);
  EXPECT_EQ(temp.Read("taken.key"), "abc");
}

TEST_F(KeyfileDialogsTest, NewKeyfileCannotLandOnTheVaultOrItsSaveFile) {
  struct Case {
    std::u16string typed;
    std::u16string error;
  };
  const Case cases[] = {
      {u"work.vault", u"The keyfile cannot overwrite the vault file."},
      {u"./sub/../work.vault", u"The keyfile cannot overwrite the vault file."},
      {u"vault-link", u"The keyfile cannot overwrite the vault file."},
      {u"work.vault.0123456789abcdef.tmp", u"The keyfile cannot overwrite the vault's temporary save file."},
      {u"\"" + temp.Path("work.vault.0123456789abcdef.tmp") + u"\"",
       u"The keyfile cannot overwrite the vault's temporary save file."},
      // The vault's folder under another name.
      {u"here/work.vault.0123456789abcdef.tmp", u"The keyfile cannot overwrite the vault's temporary save file."},
  };
  const auto before = FilesInTemp();
  for (const Case& c : cases) {
    SCOPED_TRACE(Vorlane::Utf16ToUtf8(c.typed));
    console.Clear();
    console.QueueKeys(u"k" + c.typed + u"\r");
    RunUntilWaiting();
    EXPECT_EQ(Inside(console, kTop + 6), c.error);
    EXPECT_EQ(console.ColorAt(kLeft + 2, kTop + 6), ConsoleColor::Red);
    EXPECT_EQ(Inside(console, kTop + 7), u"Press any key to try again.");
  }
  // No create attempt added a file to the folder or changed the vault.
  EXPECT_EQ(FilesInTemp(), before);
  EXPECT_EQ(temp.Read("work.vault"), kVaultBytes);
}

TEST_F(KeyfileDialogsTest, BlankNameRedrawsTheCreateBoxWithoutAMessage) {
  // Blank text and empty quotes both just redraw the create box, leaving the cursor in its field.
  console.QueueKeys(u"k  \r\"\"\r");
  RunUntilWaiting();
  EXPECT_EQ(Inside(console, kTop + 1), u"CREATE KEYFILE");
  EXPECT_EQ(Inside(console, kTop + 6), u"");
  EXPECT_EQ(Inside(console, kTop + 7), u"Save keyfile as:");
  EXPECT_EQ(console.Cursor().Left, kLeft + 2);
  EXPECT_EQ(console.Cursor().Top, kTop + 8);
}

// A write that fails halfway must not leave a short keyfile behind: the
// file is removed, so the same name can be tried again.
TEST_F(KeyfileDialogsTest, FailedWriteLeavesNoFileAndARetrySucceeds) {
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  // SIGXFSZ is ignored so that exceeding the limit makes the write fail with an error instead of
  // killing the test process.
  ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &previous), 0);
  struct rlimit small = saved;
  // A 16-byte file size limit makes the 32-byte write fail partway through.
  small.rlim_cur = 16;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);

  console.QueueKeys(u"kgen.key\r");
  RunUntilWaiting();
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::sigaction(SIGXFSZ, &previous, nullptr);

  // The error row starts with the create-failure text.
  EXPECT_EQ(Inside(console, kTop + 6).substr(0, 26), u"Could not create keyfile: ");
  // The partly written file was removed, so the same name is free for the retry.
  EXPECT_FALSE(temp.Exists("gen.key"));

  console.QueueKeys(u"kgen.key\r");
  ASSERT_TRUE(Run().has_value());
  EXPECT_EQ(temp.Read("gen.key").size(), 32u);
}

}  // namespace
