#include "console/StatusScreens.h"

#include <string>

#include "console/FormScreen.h"
#include "console/ScreenFrame.h"
#include "console/WaitingNotice.h"
#include "platform/Current.h"

namespace Program {

using StatusDetail::NoticeLine;
using Vorlane::ConsoleColor;

namespace {

constexpr std::u16string_view kBackHint = u"Press any key to return...";

}  // namespace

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
  // Where no form writes it again at a new size, it is a notice of its own.
  if (CurrentFormScreen() == nullptr) {
    (void)StatusDetail::ShowWaitingNotice(
        {NoticeLine{}, NoticeLine{std::u16string(kBackHint), ConsoleColor::DarkGray}});
    return;
  }
  Vorlane::Console& console = Vorlane::CurrentConsole();
  console.WriteLine();
  console.SetForegroundColor(ConsoleColor::DarkGray);
  console.WriteLine(u"  " + std::u16string(kBackHint));
  console.ResetColor();
  // On a form, a new size writes the form again, this hint included.
  (void)ReadKeyOnForm();
}

void ShowErrorAndWait(std::u16string_view message) {
  // Over a screen and the popups closed on it, the error and the hint are
  // one notice on rows of their own, drawn whole, and again at a new size.
  if (CurrentFormScreen() == nullptr) {
    (void)StatusDetail::ShowWaitingNotice(
        {NoticeLine{}, NoticeLine{u"Error: " + std::u16string(message), ConsoleColor::Red}, NoticeLine{},
         NoticeLine{std::u16string(kBackHint), ConsoleColor::DarkGray}});
    return;
  }
  ShowError(message);
  WaitForBack();
}

}  // namespace Program
