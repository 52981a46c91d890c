/*
 * Runs the TOTP-line field screen, where a table of five fields, each pointing at a global show
 * flag, drives both the list rows and the summary text. DrawScreen, called through the
 * WholeScreen, records the summary row, each field's row and the row below the footer. The shared
 * key loop moves the selection with DrawItem and calls Toggle. Toggle redraws just the changed row
 * and the summary while the summary keeps to one row, and otherwise draws the whole screen.
 */
#include "screens/TotpLineFieldsScreen.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/Kit.h"
#include "platform/Current.h"
#include "screens/InPlaceRow.h"
#include "screens/ScreenSave.h"
#include "screens/SettingsList.h"
#include "vault/AppState.h"

namespace Program {
namespace {

using Vorlane::ConsoleColor;

struct Field {
  std::u16string_view label;
  std::u16string_view summaryWord;
  // Points at the global flag itself; Toggle flips it and TotpScreenFieldsSummary reads it through
  // this pointer.
  bool* flag;
};

constexpr int kFieldCount = 5;

// Built on first call; its order is the order of the rows and of the summary's words.
const std::array<Field, kFieldCount>& Fields() {
  static const std::array<Field, kFieldCount> fields{{
      {u"Issuer", u"Issuer", &s_showIssuer},
      {u"Account", u"Account", &s_showAccount},
      {u"Countdown", u"Countdown", &s_showCountdown},
      {u"Progress Bar", u"Bar", &s_showProgressBar},
      {u"Note", u"Note", &s_showNote},
  }};
  return fields;
}

bool IsEnabled(int index) {
  // An out-of-range index reads as off instead of indexing past the array.
  if (index < 0 || index >= kFieldCount) return false;
  return *Fields()[static_cast<std::size_t>(index)].flag;
}

class LayoutScreen {
 public:
  void Run() {
    screen_.Draw();
    RunSettingsList(screen_, kFieldCount, selected_, [this](int index, bool selected) { DrawItem(index, selected); },
                    [this] { Toggle(); });
  }

 private:
  void DrawScreen() {
    Vorlane::Console& console = Vorlane::CurrentConsole();
    console.Clear();
    DrawHeader(u"Settings  /  TOTP Screen");
    console.WriteLine();
    console.SetForegroundColor(ConsoleColor::DarkGray);
    console.WriteLine(u"  Name and TOTP are always visible.");
    console.ResetColor();
    // Recorded before the summary is written, so DrawSummary can blank and rewrite this row alone.
    summaryRow_ = CursorRowOrUnknown();
    DrawSummary();
    console.WriteLine();
    console.WriteLine();
    WriteSettingsSection(u"Optional fields");
    for (int i = 0; i < kFieldCount; ++i) {
      rows_[static_cast<std::size_t>(i)] = CursorRowOrUnknown();
      DrawItem(i, i == selected_);
    }
    console.WriteLine();
    WriteSettingsFooter(u"Navigate", u"Up/Down", u"Toggle", u"Enter / Space", u"Back", u"Esc / Left");
    belowFooterRow_ = CursorRowOrUnknown();
    KeepRowInView(rows_[static_cast<std::size_t>(selected_)]);
  }

  static std::u16string_view SummaryLead() { return u"  Current layout: "; }

  // Whether the summary line stays on its own row in this window. One that
  // runs on would be written over the rows below it, which a fresh draw
  // moves down instead.
  static bool SummaryFitsItsRow() {
    // With all five fields on, the summary is 67 units, 13 plus 11, 12, 14, 8 and 9. With the
    // 18-unit lead that makes 85, so the summary stays on its row only in a window of at least 86
    // columns.
    return SummaryLead().size() + TotpScreenFieldsSummary().size() < static_cast<std::size_t>(SafeRowWidth());
  }

  void DrawSummary() {
    BlankRowForRedraw(summaryRow_, SafeRowWidth());
    Vorlane::Console& console = Vorlane::CurrentConsole();
    console.Write(SummaryLead());
    console.SetForegroundColor(ConsoleColor::Gray);
    console.Write(TotpScreenFieldsSummary());
    console.ResetColor();
  }

  void DrawItem(int index, bool selected) {
    BlankRowForRedraw(rows_[static_cast<std::size_t>(index)], SafeRowWidth());
    WriteProfessionalSettingsItem(Fields()[static_cast<std::size_t>(index)].label, IsEnabled(index) ? u"ON" : u"OFF",
                                  selected, false);
  }

  void Toggle() {
    // Measured before the flip: a summary that had run on has already pushed the rows below it
    // down, and that needs a full draw even if the new one fits.
    const bool summaryFitted = SummaryFitsItsRow();
    bool& flag = *Fields()[static_cast<std::size_t>(selected_)].flag;
    flag = !flag;
    // Without automatic save the flag changes only in memory.
    if (s_automaticSave) {
      if (const std::optional<std::u16string> failure = SaveVaultCatchingError()) {
        // The message lands below the screen, which is then drawn again over it.
        ReportFailureAt(belowFooterRow_, *failure);
        screen_.Draw();
        return;
      }
    }
    if (!summaryFitted || !SummaryFitsItsRow()) {
      screen_.Draw();
      return;
    }
    DrawItem(selected_, true);
    DrawSummary();
    // The summary lies above the list, and the window went up to it.
    KeepRowInView(rows_[static_cast<std::size_t>(selected_)]);
  }

  WholeScreen screen_{[this] { DrawScreen(); }};
  int selected_ = 0;
  std::int32_t summaryRow_ = -1;
  std::array<std::int32_t, kFieldCount> rows_{};
  std::int32_t belowFooterRow_ = -1;
};

}  // namespace

// A fresh LayoutScreen is used for each visit, so the selection starts at Issuer.
void TotpScreenSettingsMenu() { LayoutScreen().Run(); }

std::u16string TotpScreenFieldsSummary() {
  std::u16string summary = u"Name  |  TOTP";
  // Fields() is walked in order, so with only Countdown and Bar on the result is "Name  |  TOTP  |
  // Countdown  |  Bar".
  for (const Field& field : Fields()) {
    if (!*field.flag) continue;
    summary += u"  |  ";
    summary += field.summaryWord;
  }
  return summary;
}

}  // namespace Program
