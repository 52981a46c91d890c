// A popup over a form: at a change of size the form is written again
// beneath it and the popup drawn on top, as a fresh draw at that size shows.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "console/FormScreen.h"
#include "console/Popups.h"
#include "kit/ScriptedConsole.h"
#include "platform/Current.h"

namespace {

using Vorlane::ScriptedPlatform;

struct Shown {
  std::vector<std::u16string> rows;
  std::vector<std::vector<Vorlane::ConsoleColor>> colours;
  friend bool operator==(const Shown&, const Shown&) = default;
};

void FormWithPasswordPopup() {
  const Program::FormScreen form(u"Unlock Vault");
  Vorlane::CurrentConsole().WriteLine(u"  Vault: a name long enough to wrap in a narrow window, and then some more");
  (void)Program::ShowPasswordInputPopup(u"PASSWORD", u"Type it.", u"Password:");
}

// Typed "ab" then "c" while the popup waits, with `resize` between them,
// until the keys run out.
Shown RunUntilWaiting(int width, int height, std::optional<std::pair<int, int>> resize) {
  ScriptedPlatform platform(width, height);
  auto& console = platform.console;
  console.QueueKeys(u"ab");
  if (resize) console.QueueResize(resize->first, resize->second);
  console.QueueKeys(u"c");
  EXPECT_THROW(FormWithPasswordPopup(), Vorlane::ScriptExhaustedError);
  Shown shown;
  for (int row = 0; row < console.Model().UsedRows(); ++row) {
    shown.rows.push_back(console.Row(row));
    shown.colours.push_back(console.RowColors(row));
  }
  return shown;
}

TEST(PopupOverForm, TheFormIsWrittenAgainBeneathThePopupAtANewSize) {
  // Wide, narrow, short, and exactly the box's size (58x8).
  for (const auto& [width, height] :
       std::vector<std::pair<int, int>>{{50, 25}, {120, 30}, {100, 12}, {44, 10}, {58, 8}, {30, 6}}) {
    SCOPED_TRACE(testing::Message() << width << "x" << height);
    const Shown resized = RunUntilWaiting(90, 25, std::make_pair(width, height));
    const Shown fresh = RunUntilWaiting(width, height, std::nullopt);
    ASSERT_EQ(resized.rows, fresh.rows);
    EXPECT_TRUE(resized == fresh) << "colours differ";
  }
}

// What the popup leaves on the form cannot be written again line by line:
// once it is closed the form stays as it is at a resize, and the form's
// console is current again.
TEST(PopupOverForm, AClosedPopupEndsTheRewriting) {
  ScriptedPlatform platform(80, 25);
  auto& console = platform.console;
  console.QueueKeys(u"\r");
  const Program::FormScreen form(u"Unlock Vault");
  Vorlane::Console* const formConsole = &Vorlane::CurrentConsole();
  ASSERT_NE(Program::CurrentFormScreen(), nullptr);
  Program::ShowMessagePopup(u"TITLE", u"Message.", Vorlane::ConsoleColor::Red);
  EXPECT_EQ(&Vorlane::CurrentConsole(), formConsole);
  EXPECT_EQ(Program::CurrentFormScreen(), nullptr);
}

}  // namespace
