/*
 * Builds the main settings screen from a fixed table of nine items, some of which open a section
 * heading. DrawScreen, called through the WholeScreen, records each item's buffer row and the row
 * below the footer. The shared key loop then redraws single rows with DrawItem and calls Activate.
 * Four switches flip a global flag, try to store it and redraw their own row. The keyfile switch
 * and the other items hand over to other code, and the whole screen is drawn again on return.
 */
#include "screens/SettingsScreen.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "access/KeyfileProtection.h"
#include "access/RememberedVaultState.h"
#include "aegis/ImportExportMenus.h"
#include "console/Kit.h"
#include "platform/Current.h"
#include "screens/ClearVault.h"
#include "screens/InPlaceRow.h"
#include "screens/ScreenSave.h"
#include "screens/SettingsList.h"
#include "screens/TotpLineFieldsScreen.h"
#include "vault/AppState.h"

namespace Program {
namespace {

using Vorlane::ConsoleColor;

// The enumerators serve as indices into kItems and rows_ and as values of selected_; kItemCount
// sizes both arrays, so a new item needs a kItems entry at the same position.
enum ItemIndex : int {
  kHideCodes,
  kKeyfile,
  kRememberLocation,
  kAutomaticSave,
  kExpirationSound,
  kTotpScreen,
  kImport,
  kExport,
  kClearVault,
  kItemCount,
};

struct Item {
  std::u16string_view section;  // written before the item; empty for none
  std::u16string_view label;
};

// Order matches ItemIndex; the items that follow a heading leave their section empty, so the
// heading is written once.
constexpr std::array<Item, kItemCount> kItems{{
    {u"Security", u"Hide TOTP Behind Asterisks"},
    {u"", u"Enable Keyfile"},
    {u"Vault", u"Remember Vault Location"},
    {u"", u"Automatic Vault Save"},
    {u"Sound", u"TOTP Expiration Sound"},
    {u"Display", u"TOTP Screen"},
    {u"Data", u"Import"},
    {u"", u"Export"},
    {u"", u"Clear Vault"},
}};

std::u16string_view OnOff(bool on) { return on ? u"ON" : u"OFF"; }

// Read anew at every draw: a sub-screen may have changed the state.
std::u16string_view BadgeValue(int index) {
  switch (index) {
    case kHideCodes: return OnOff(s_hideCodes);
    case kKeyfile: return OnOff(s_keyfileEnabled);
    case kRememberLocation: return OnOff(s_rememberVaultLocation);
    case kAutomaticSave: return OnOff(s_automaticSave);
    case kExpirationSound: return OnOff(s_expirationSound);
    // Clear Vault shows ACTION, while TOTP Screen, Import and Export fall through to OPEN.
    case kClearVault: return u"ACTION";
    default: return u"OPEN";
  }
}

class SettingsScreen {
 public:
  void Run() {
    screen_.Draw();
    RunSettingsList(screen_, kItemCount, selected_, [this](int index, bool selected) { DrawItem(index, selected); },
                    [this] { Activate(); });
  }

 private:
  void DrawScreen() {
    Vorlane::Console& console = Vorlane::CurrentConsole();
    console.Clear();
    DrawHeader(u"Settings");
    console.WriteLine();
    console.SetForegroundColor(ConsoleColor::DarkGray);
    console.WriteLine(u"  Configure vault behavior, security, and display preferences.");
    console.ResetColor();
    console.WriteLine();
    for (int i = 0; i < kItemCount; ++i) {
      const Item& item = kItems[static_cast<std::size_t>(i)];
      if (!item.section.empty()) WriteSettingsSection(item.section);
      // This is recorded before the item is written, so it is the item's own row. It is -1 when
      // the console cannot tell, and DrawItem then draws at the cursor.
      rows_[static_cast<std::size_t>(i)] = CursorRowOrUnknown();
      DrawItem(i, i == selected_);
    }
    console.WriteLine();
    WriteSettingsFooter(u"Navigate", u"Up/Down", u"Select", u"Enter / Right", u"Back", u"Esc / Left");
    // This row below the footer is where a failed save is reported.
    belowFooterRow_ = CursorRowOrUnknown();
    KeepRowInView(rows_[static_cast<std::size_t>(selected_)]);
  }

  void DrawItem(int index, bool selected) {
    BlankRowForRedraw(rows_[static_cast<std::size_t>(index)], SafeRowWidth());
    WriteProfessionalSettingsItem(kItems[static_cast<std::size_t>(index)].label, BadgeValue(index), selected,
                                  index == kClearVault);
  }

  void Activate() {
    switch (selected_) {
      case kHideCodes:
        s_hideCodes = !s_hideCodes;
        // Without automatic save the change stays in memory only, and nullopt counts as success,
        // so just the row is redrawn.
        FinishSwitch(s_automaticSave ? SaveVaultCatchingError() : std::nullopt);
        return;
      case kRememberLocation:
        // Only the per-user list changes; the vault file does not record it.
        s_rememberVaultLocation = !s_rememberVaultLocation;
        FinishSwitch(RunCatchingError(SaveVaultLocationPreference));
        return;
      case kAutomaticSave:
        // Saved in both directions, so the file always records the new value.
        s_automaticSave = !s_automaticSave;
        FinishSwitch(SaveVaultCatchingError());
        return;
      case kExpirationSound:
        s_expirationSound = !s_expirationSound;
        FinishSwitch(s_automaticSave ? SaveVaultCatchingError() : std::nullopt);
        return;
      case kKeyfile:
        ToggleKeyfileProtection();
        // This uses break rather than return, so the whole screen is drawn again after the other
        // code has run.
        break;
      case kTotpScreen:
        TotpScreenSettingsMenu();
        break;
      case kImport:
        ImportMenu();
        break;
      case kExport:
        ExportMenu();
        break;
      case kClearVault:
        ClearVaultEntries();
        break;
      default:
        return;
    }
    screen_.Draw();
  }

  // A switch redraws its own row; a failure to store it is shown below the
  // screen, which is then drawn again in full over the message.
  void FinishSwitch(const std::optional<std::u16string>& failure) {
    if (!failure) {
      DrawItem(selected_, true);
      return;
    }
    ReportFailureAt(belowFooterRow_, *failure);
    screen_.Draw();
  }

  // Draw() calls DrawScreen, and per RunSettingsList the screen is drawn whole again when the
  // window's size changes.
  WholeScreen screen_{[this] { DrawScreen(); }};
  int selected_ = 0;
  // Each entry is set by DrawScreen just before its item is drawn.
  std::array<std::int32_t, kItemCount> rows_{};
  // This is -1 until the first draw, so ReportFailureAt shows the message at the cursor.
  std::int32_t belowFooterRow_ = -1;
};

}  // namespace

// A fresh SettingsScreen is used for each visit, so the selection starts at the first item every
// time.
void SettingsMenu() { SettingsScreen().Run(); }

}  // namespace Program
