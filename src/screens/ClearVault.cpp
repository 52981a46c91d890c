#include "screens/ClearVault.h"

#include <cstdint>
#include <optional>
#include <string>

#include "console/Kit.h"
#include "platform/Current.h"
#include "crypto/Random.h"
#include "platform/Utf16.h"
#include "screens/ScreenSave.h"
#include "vault/AppState.h"

namespace Program {
namespace {

using Vorlane::ConsoleColor;

// The code is a typing challenge shown on the screen, not a secret, so it is
// ordinary text.
std::u16string DrawConfirmationCode() {
  const std::int32_t value = Vorlane::RandomInt(0, 10000);
  std::u16string code = Vorlane::ToU16(value);
  code.insert(0, 4 - code.size(), u'0');
  return code;
}

void WriteColoured(std::u16string_view line, ConsoleColor colour) {
  Vorlane::Console& console = Vorlane::CurrentConsole();
  console.SetForegroundColor(colour);
  console.WriteLine(line);
  console.ResetColor();
}

}  // namespace

void ClearVaultEntries() {
  // Written again, with the same code, should the window change size.
  const FormScreen form(u"Clear Vault");
  Vorlane::Console& console = Vorlane::CurrentConsole();

  if (s_entries.empty()) {
    console.WriteLine();
    WriteColoured(u"  The vault contains no TOTP entries.", ConsoleColor::Yellow);
    WaitForBack();
    return;
  }

  const std::u16string code = DrawConfirmationCode();
  console.WriteLine();
  WriteColoured(u"  WARNING: This will permanently delete all TOTP entries", ConsoleColor::Red);
  WriteColoured(u"  from the current vault.", ConsoleColor::Red);
  console.WriteLine();
  console.WriteLine(u"  Confirmation password: " + code);
  console.WriteLine();
  WriteColoured(u"  Type the 4-digit password exactly to clear the vault.", ConsoleColor::DarkGray);
  WriteColoured(u"  Press ESC to cancel.", ConsoleColor::DarkGray);
  console.WriteLine();

  const std::optional<std::u16string> answer = ReadLineOrCancel(u"  Password: ");
  if (!answer) return;
  if (Vorlane::Trim(*answer) != code) {
    ShowErrorAndWait(u"Confirmation password did not match. Vault was not cleared.");
    return;
  }

  ClearEntriesSecurely();
  if (const std::optional<std::u16string> failure = SaveVaultCatchingError()) {
    // The entries are gone from memory already; the file still holds them.
    ShowErrorAndWait(*failure);
    return;
  }
  ShowStatus(u"All TOTP entries were deleted from the vault.", ConsoleColor::Green, 500);
}

}  // namespace Program
