// The once-a-second pass writes the rows in and near the window only: a
// long list costs a pass no more than a short one, rows that leave the band
// are blanked rather than left with an old code, and a window that moves is
// painted at once, not at the next second.
#include "screens/TotpScreenRepaint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TotpScreenTestSupport.h"
#include "screens/TotpScreen.h"
#include "screens/TotpScreenDrawing.h"
#include "support/EntryBuilder.h"
#include "vault/AppState.h"

namespace {

using TestSupport::TestEntry;

using namespace TotpScreenTest;
using Program::s_entries;

constexpr long long kStart = 1700000000;

class TotpScreenRepaintTest : public TotpScreenFixture {
 protected:
  void MakeEntries(int count) {
    s_entries.clear();
    for (int i = 0; i < count; ++i)
      s_entries.push_back(TestEntry(u"Entry " + Vorlane::ToU16(i + 1)).Secret(RfcSecret(20)).Build());
  }
  // Whether entry `index`'s row shows its line (its number and name).
  bool Painted(const std::vector<std::int32_t>& rows, int index) const {
    return console.Row(rows[static_cast<std::size_t>(index)]).find(u"Entry " + Vorlane::ToU16(index + 1)) !=
           std::u16string::npos;
  }
};

TEST_F(TotpScreenRepaintTest, OnlyRowsWithinAWindowHeightOfTheWindowArePainted) {
  MakeEntries(300);
  const std::vector<std::int32_t> rows = Program::DrawTotpScreen();
  const Program::PaintedRows band = Program::RowsAroundWindow();
  const int top = console.CurrentWindowTop();
  EXPECT_EQ(band, (Program::PaintedRows{top - 25, top + 50}));
  const int writesBefore = console.CallCount(Vorlane::ConsoleOp::WriteRowCharacters);
  Program::RepaintTotpRows(rows, kStart, std::nullopt, band);
  int near = 0;
  for (int i = 0; i < 300; ++i) {
    const bool inBand = rows[static_cast<std::size_t>(i)] >= top - 25;
    EXPECT_EQ(Painted(rows, i), inBand) << i;
    near += inBand ? 1 : 0;
  }
  EXPECT_EQ(console.CallCount(Vorlane::ConsoleOp::WriteRowCharacters) - writesBefore, near);
  EXPECT_LT(near, 100);
}

TEST_F(TotpScreenRepaintTest, RowsThatLeaveTheBandAreBlanked) {
  MakeEntries(100);
  const std::vector<std::int32_t> rows = Program::DrawTotpScreen();
  const Program::PaintedRows first{rows[10], rows[40]};
  const Program::PaintedRows second{rows[30], rows[60]};
  Program::RepaintTotpRows(rows, kStart, std::nullopt, first);
  Program::RepaintTotpRows(rows, kStart + 1, std::nullopt, second, first);
  for (int i = 0; i < 100; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Painted(rows, i), i >= 30 && i < 60);
    if (i < 30) {
      EXPECT_EQ(console.Row(rows[static_cast<std::size_t>(i)]), u"");
    }
  }
}

// A taller window is drawn whole again and stands at the list's end; its
// band reaches rows the first pass left alone, and they are painted before
// the second ends. The list is long enough that even the taller band
// leaves rows beyond it.
TEST_F(TotpScreenRepaintTest, AResizedWindowIsPaintedInTheSameSecond) {
  MakeEntries(400);
  platform.clock.SetNow(At(kStart));
  console.QueueResizeAt(At(kStart, 200), 80, 120);
  TypeAt(At(kStart, 400), 0x1B);
  ASSERT_FALSE(Program::TotpMenu());
  const int top = console.CurrentWindowTop();
  const int lastRow = console.FindRow(u"400. Entry 400");
  ASSERT_EQ(console.CurrentWindowHeight(), 120);
  ASSERT_LT(lastRow - 399, top - 120) << "some rows must lie beyond the band";
  ASSERT_LT(top - 120, lastRow - 25 - 25) << "the first band must not hold every row the second one does";
  for (int i = 0; i < 400; ++i) {
    const int row = lastRow - 399 + i;
    EXPECT_EQ(console.Row(row) != u"", row >= top - 120) << i;
  }
}

}  // namespace
