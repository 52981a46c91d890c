/*
 * Checks the settings screen rows: a section title with its rule, an item row with a selection
 * marker, a label and a badge whose text and colour come from the value, and the key-hint footer.
 * Each case draws on a fresh console and compares the row text and per-cell colours. It also
 * checks that the current colour is back to default afterwards.
 */
#include <gtest/gtest.h>

#include "KitTestSupport.h"
#include "console/SettingsRows.h"
#include "kit/ScriptedConsole.h"

namespace {

using Vorlane::ConsoleColor;
using Vorlane::ScriptedPlatform;
using namespace KitTest;

// The title is upper-cased after two spaces, then followed by two spaces and a dash rule of max(22
// - title length, 4). That gives 17 dashes after VAULT, 4 after 18 or 20 characters, and 22 with
// an empty title.
TEST(SettingsRows, SectionTitleWithShortRule) {
  struct Case {
    std::u16string title;
    std::u16string line;
  };
  for (const Case& c : {Case{u"Vault", u"  VAULT  " + Repeat(u'-', 17)},
                        Case{Repeat(u'x', 18), u"  " + Repeat(u'X', 18) + u"  ----"},
                        Case{Repeat(u'y', 20), u"  " + Repeat(u'Y', 20) + u"  ----"},
                        Case{u"", u"    " + Repeat(u'-', 22)}}) {
    ScriptedPlatform platform(80, 25);
    auto& console = platform.console;
    console.Write(u"above");

    Program::WriteSettingsSection(c.title);

    EXPECT_EQ(console.Row(0), u"above");
    EXPECT_EQ(console.Row(1), c.line);
    EXPECT_EQ(console.Cursor().Top, 2);
    const auto colours = console.RowColors(1);
    // The first dash's index minus 2, so rule + 2 below lands on the first dash.
    const std::size_t rule = c.line.find(u'-') - 2;
    // An empty title has nothing Gray to check, so column 2 is compared with itself.
    EXPECT_EQ(colours[2], c.title.empty() ? colours[2] : ConsoleColor::Gray);
    EXPECT_EQ(colours[rule + 2], ConsoleColor::DarkGray);
    EXPECT_EQ(colours[c.line.size() - 1], ConsoleColor::DarkGray);
    EXPECT_TRUE(IsDefaultColour(console));
  }
}

struct ItemCase {
  const char* name;
  std::u16string value;
  bool selected;
  bool dangerous;
  std::u16string badge;  // empty: none
  ConsoleColor labelColour;
  ConsoleColor badgeColour;
};

// The badge depends on the value: ON is Green, OFF DarkGray, OPEN Gray or White when selected, and
// a dangerous ACTION Red. An empty or lower-case value gets none. Selection swaps the four leading
// spaces for "  > " and turns the label White, but a dangerous badge stays Red.
TEST(SettingsRows, ItemMarkerLabelAndBadgeTable) {
  const std::vector<ItemCase> cases = {
      {"on", u"ON", false, false, u"[ ON ]", ConsoleColor::Gray, ConsoleColor::Green},
      {"on selected", u"ON", true, false, u"[ ON ]", ConsoleColor::White, ConsoleColor::Green},
      {"off", u"OFF", false, false, u"[OFF ]", ConsoleColor::Gray, ConsoleColor::DarkGray},
      {"open", u"OPEN", false, false, u"[ >  ]", ConsoleColor::Gray, ConsoleColor::Gray},
      {"open selected", u"OPEN", true, false, u"[ >  ]", ConsoleColor::White, ConsoleColor::White},
      {"action dangerous", u"ACTION", false, true, u"[ !  ]", ConsoleColor::Red, ConsoleColor::Red},
      {"action dangerous selected", u"ACTION", true, true, u"[ !  ]", ConsoleColor::White, ConsoleColor::Red},
      {"empty", u"", false, false, u"", ConsoleColor::Gray, ConsoleColor::Gray},
      {"lower case is no badge", u"on", false, false, u"", ConsoleColor::Gray, ConsoleColor::Gray},
  };
  for (const ItemCase& c : cases) {
    ScriptedPlatform platform(80, 25);
    auto& console = platform.console;

    Program::WriteProfessionalSettingsItem(u"Hide Codes", c.value, c.selected, c.dangerous);

    const std::u16string marker = c.selected ? u"  > " : u"    ";
    // The label field is 34 columns, so with the 4-column marker and this 10-character label the
    // badge starts at column 38 (4 + 10 + 24).
    EXPECT_EQ(console.Row(0), c.badge.empty() ? marker + u"Hide Codes" : marker + u"Hide Codes" + Spaces(24) + c.badge)
        << c.name;
    EXPECT_EQ(console.TextColor(0, marker + u"Hide Codes" + Spaces(24)), c.labelColour) << c.name;
    if (!c.badge.empty()) {
      EXPECT_EQ(console.TextColor(0, c.badge), c.badgeColour) << c.name;
    } else {
      // Nothing after the label's 34 columns.
      EXPECT_EQ(console.Model().At(38, 0).Attribute, Vorlane::kDefaultAttribute) << c.name;
    }
    EXPECT_EQ(console.Cursor().Top, 1) << c.name;
    EXPECT_TRUE(IsDefaultColour(console)) << c.name;
  }
}

// A 40-character label overruns the 34-column field, so no padding is added and the badge follows
// at column 44 (4 + 40).
TEST(SettingsRows, LongLabelPushesTheBadgeRight) {
  ScriptedPlatform platform(80, 25);
  auto& console = platform.console;
  const std::u16string label = Repeat(u'L', 40);
  Program::WriteProfessionalSettingsItem(label, u"OFF", false, false);
  EXPECT_EQ(console.Row(0), u"    " + label + u"[OFF ]");
  EXPECT_EQ(console.Row(0).find(u"[OFF ]"), 44u);
}

// The footer is a fixed 60 columns whatever the window. It draws two spaces and 58 dashes, then
// the hints with each key in Gray and its action in DarkGray, four spaces apart. The same rule and
// a blank row follow, and the cursor ends on row 3.
TEST(SettingsRows, FooterIsSixtyColumnsWhateverTheWindow) {
  for (int width : {62, 80, 200}) {
    ScriptedPlatform platform(width, 25);
    auto& console = platform.console;

    Program::WriteSettingsFooter(u"Navigate", u"Up/Down", u"Select", u"Enter / Right", u"Back", u"Esc / Left");

    const std::u16string rule = u"  " + Repeat(u'-', 58);
    const std::u16string hints = u"  Up/Down Navigate    Enter / Right Select    Esc / Left Back";
    EXPECT_EQ(Rows(console, 0, 4), (std::vector<std::u16string>{rule, hints, rule, u""})) << width;
    EXPECT_EQ(console.TextColor(0, Repeat(u'-', 58)), ConsoleColor::DarkGray);
    EXPECT_EQ(console.TextColor(2, Repeat(u'-', 58)), ConsoleColor::DarkGray);
    for (const char16_t* keys : {u"Up/Down", u"Enter / Right", u"Esc / Left"})
      EXPECT_EQ(console.TextColor(1, keys), ConsoleColor::Gray);
    for (const char16_t* action : {u" Navigate    ", u" Select    ", u" Back"})
      EXPECT_EQ(console.TextColor(1, action), ConsoleColor::DarkGray);
    EXPECT_EQ(console.Cursor().Top, 3);
    EXPECT_TRUE(IsDefaultColour(console));
  }
}

}  // namespace
