// The list screens in a window shorter than the list: after a change of
// size the selected row is in view, as it is when the list is opened and
// walked at that size.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kit/ScriptedConsole.h"
#include "platform/Utf16.h"
#include "screens/ScreenTestSupport.h"
#include "screens/SettingsScreen.h"
#include "screens/TotpLineFieldsScreen.h"
#include "vault/VaultTestSupport.h"

namespace {

using Vorlane::ScriptedConsole;
namespace Key = Vorlane::ConsoleKey;

struct ListCase {
  const char* name;
  std::function<void()> run;
  std::u16string title;  // on screen once the list is drawn
  std::vector<std::u16string> labels;
  int width;
  int startHeight;
  std::vector<int> selections;
  std::vector<int> heights;
};

class ListSelectionInViewTest : public ::testing::Test {
 protected:
  void SetUp() override { ScreenTest::OpenVaultInMemory(); }
  void TearDown() override { VaultTest::ResetAppState(); }

  // The window's rows once the list, with `downs` presses of Down taken,
  // waits for its next key: opened at `height` rows, or at the list's
  // start height and made `height` rows high after the last press.
  static std::vector<std::u16string> Window(const ListCase& list, int height, int downs, bool resized) {
    Vorlane::ScriptedPlatform platform(list.width, resized ? list.startHeight : height);
    ScriptedConsole& console = platform.console;
    console.SetIdlePollLimit(5);
    for (int i = 0; i < downs; ++i) console.QueueKey(Key::DownArrow);
    if (resized) console.QueueResize(list.width, height);
    EXPECT_THROW(list.run(), Vorlane::ScriptExhaustedError);
    std::vector<std::u16string> rows;
    for (int row = 0; row < console.CurrentWindowHeight(); ++row) {
      rows.push_back(console.Row(console.CurrentWindowTop() + row));
    }
    if (!resized) {
      // Standing on the screen named: its title is in the buffer.
      EXPECT_GE(console.FindRow(list.title), 0) << Vorlane::Utf16ToUtf8(console.BufferText());
    }
    return rows;
  }
};

TEST_F(ListSelectionInViewTest, TheSelectedRowIsInViewAfterTheWindowGetsShorter) {
  const std::vector<ListCase> lists = {
      {"settings", [] { Program::SettingsMenu(); }, u"SETTINGS",
       {u"Hide TOTP Behind Asterisks", u"Enable Keyfile", u"Remember Vault Location", u"Automatic Vault Save",
        u"TOTP Expiration Sound", u"TOTP Screen", u"Import", u"Export", u"Clear Vault"},
       100, 30, {0, 2, 8}, {14, 10}},
      {"TOTP-line layout", [] { Program::TotpScreenSettingsMenu(); }, u"Current layout",
       {u"Issuer", u"Account", u"Countdown", u"Progress Bar", u"Note"}, 30, 20, {0, 2, 4}, {10}},
  };
  for (const ListCase& list : lists) {
    for (const int selected : list.selections) {
      for (const int height : list.heights) {
        SCOPED_TRACE(testing::Message() << list.name << ", item " << selected << ", " << list.startHeight << " to "
                                        << height << " rows");
        const std::u16string marked = u"  > " + list.labels[static_cast<std::size_t>(selected)];
        const auto markedRows = [&marked](const std::vector<std::u16string>& window) {
          int count = 0;
          for (const std::u16string& row : window) count += row.starts_with(marked) ? 1 : 0;
          return count;
        };
        EXPECT_EQ(markedRows(Window(list, height, selected, true)), 1);
        EXPECT_EQ(markedRows(Window(list, height, selected, false)), 1);
      }
    }
  }
}

}  // namespace
