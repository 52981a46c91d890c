#include "console/StatusScreens.h"

#include <string>

#include "console/FormScreen.h"
#include "console/ScreenFrame.h"
#include "platform/Current.h"

namespace Program {

using Vorlane::ConsoleColor;

void ShowStatus(std::u16string_view message, ConsoleColor colour, std::int32_t pauseMs) {
  Vorlane::Console& console = Vorlane::CurrentConsole();
  console.Clear();
  DrawHeader(u"Vorlane");
  console.WriteLine();
  console.SetForegroundColor(colour);
  std::u16string line = u"  ";
  line += message;
  console.WriteLine(line);
  console.ResetColor();
  if (pauseMs > 0) Vorlane::CurrentClock().Sleep(pauseMs);
}

void ShowError(std::u16string_view message) {
  Vorlane::Console& console = Vorlane::CurrentConsole();
  console.WriteLine();
  console.SetForegroundColor(ConsoleColor::Red);
  std::u16string line = u"  Error: ";
  line += message;
  console.WriteLine(line);
  console.ResetColor();
}

void WaitForBack() {
  Vorlane::Console& console = Vorlane::CurrentConsole();
  console.WriteLine();
  console.SetForegroundColor(ConsoleColor::DarkGray);
  console.WriteLine(u"  Press any key to return...");
  console.ResetColor();
  // On a form, a new size writes the form again, this hint included.
  (void)ReadKeyOnForm();
}

void ShowErrorAndWait(std::u16string_view message) {
  ShowError(message);
  WaitForBack();
}

}  // namespace Program
