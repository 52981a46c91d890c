#include "screens/TotpLineFieldsScreen.h"

#include <array>
#include <cstdint>
#include <optional>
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
  bool* flag;
};

constexpr int kFieldCount = 5;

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
  if (index < 0 || index >= kFieldCount) return false;
  return *Fields()[static_cast<std::size_t>(index)].flag;
}

class LayoutScreen {
 public:
  void Run() {
    DrawScreen();
    RunSettingsList(kFieldCount, selected_, [this](int index, bool selected) { DrawItem(index, selected); },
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
  }

  void DrawSummary() {
    BlankRowForRedraw(summaryRow_, SafeRowWidth());
    Vorlane::Console& console = Vorlane::CurrentConsole();
    console.Write(u"  Current layout: ");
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
    bool& flag = *Fields()[static_cast<std::size_t>(selected_)].flag;
    flag = !flag;
    if (s_automaticSave) {
      if (const std::optional<std::u16string> failure = SaveVaultCatchingError()) {
        // The message lands below the screen, which is then drawn again over it.
        ReportFailureAt(belowFooterRow_, *failure);
        DrawScreen();
        return;
      }
    }
    DrawItem(selected_, true);
    DrawSummary();
  }

  int selected_ = 0;
  std::int32_t summaryRow_ = -1;
  std::array<std::int32_t, kFieldCount> rows_{};
  std::int32_t belowFooterRow_ = -1;
};

}  // namespace

void TotpScreenSettingsMenu() { LayoutScreen().Run(); }

std::u16string TotpScreenFieldsSummary() {
  std::u16string summary = u"Name  |  TOTP";
  for (const Field& field : Fields()) {
    if (!*field.flag) continue;
    summary += u"  |  ";
    summary += field.summaryWord;
  }
  return summary;
}

}  // namespace Program
