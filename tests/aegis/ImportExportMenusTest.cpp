/*
 * Drives the import and export menus with scripted key presses and identifies which screen was
 * reached by the text left on the test console. Run requires every queued key to be consumed, so
 * each script must match the exact popups the menu reads.
 */
#include "aegis/ImportExportMenus.h"

#include <gtest/gtest.h>

#include "AegisFlowTestSupport.h"
#include "AegisTestSupport.h"
#include "support/EntryBuilder.h"
#include "vault/AppState.h"

namespace {

using TestSupport::TestEntry;

using namespace Vorlane::ConsoleKey;

class ImportExportMenusTest : public AegisFlowTest::FlowTest {
 protected:
  // Clears the console first, so FindRow sees only this run's output. The trailing check prints
  // the screen text when a key is left unread.
  void Run(void (*menu)()) {
    console_.Clear();
    menu();
    EXPECT_EQ(console_.PendingEvents(), 0u) << Vorlane::Utf16ToUtf8(console_.BufferText());
  }
};

TEST_F(ImportExportMenusTest, ImportMenuLeadsToTheAegisImport) {
  // Escape and LeftArrow both leave the menu without reaching the Aegis import screen.
  for (int leave : {Escape, LeftArrow}) {
    Press(leave);
    Run(Program::ImportMenu);
    EXPECT_GE(console_.FindRow(u"Import TOTP entries from another authenticator app."), 0);
    EXPECT_GE(console_.FindRow(u"> Aegis Authenticator"), 0);
    EXPECT_EQ(console_.FindRow(u"IMPORT - AEGIS"), -1);
  }
  for (int choose : {Enter, RightArrow}) {
    Press(choose);
    Press(Escape);  // at the import's file popup
    Run(Program::ImportMenu);
    EXPECT_GE(console_.FindRow(u"Supports plaintext and password-encrypted Aegis JSON exports."), 0);
  }
}

TEST_F(ImportExportMenusTest, ExportMenuLeadsToTheFormatChoice) {
  // Seeds the shared entry list with one entry before the export menu runs.
  Program::s_entries = {TestEntry(u"a").SecretFromText("secret").Build()};
  Press(Escape);
  Run(Program::ExportMenu);
  EXPECT_GE(console_.FindRow(u"Export TOTP entries for use with another authenticator app."), 0);
  EXPECT_EQ(console_.FindRow(u"Choose the Aegis-compatible JSON export format."), -1);

  // Esc at the format popup goes straight back: no further popup is read.
  Press(Enter);
  Press(Escape);
  Run(Program::ExportMenu);
  EXPECT_GE(console_.FindRow(u"Choose the Aegis-compatible JSON export format."), 0);
  EXPECT_GE(console_.FindRow(u"> JSON (Plaintext)"), 0);
  EXPECT_GE(console_.FindRow(u"  JSON (Encrypted)"), 0);

  const struct {
    std::vector<int> keys;
    std::u16string title;
  } choices[] = {
      {{Enter, Enter}, u"EXPORT - AEGIS JSON"},
      {{RightArrow, DownArrow, RightArrow}, u"EXPORT - AEGIS ENCRYPTED JSON"},
      {{Enter, UpArrow, Enter}, u"EXPORT - AEGIS ENCRYPTED JSON"},
  };
  for (const auto& c : choices) {
    for (int key : c.keys) Press(key);
    Press(Escape);  // at the export's file popup
    Run(Program::ExportMenu);
    EXPECT_GE(console_.FindRow(c.title), 0);
    // Checks that the other format's screen never appeared. A plaintext run must not show the
    // encrypted title, and an encrypted run must not show the plaintext description.
    EXPECT_EQ(console_.FindRow(c.title == u"EXPORT - AEGIS JSON" ? u"EXPORT - AEGIS ENCRYPTED JSON"
                                                                 : u"Creates a plaintext Aegis JSON export."),
              -1);
  }
}

}  // namespace
