#include "screens/SettingsList.h"

#include "platform/Console.h"
#include "platform/Current.h"

namespace Program {

void RunSettingsList(int itemCount, int& selected, const std::function<void(int, bool)>& drawItem,
                     const std::function<void()>& activate) {
  namespace Key = Vorlane::ConsoleKey;
  const auto moveTo = [&](int index) {
    drawItem(selected, false);
    selected = index;
    drawItem(selected, true);
  };
  Vorlane::Console& console = Vorlane::CurrentConsole();
  for (;;) {
    const Vorlane::KeyInfo key = console.ReadKey();
    switch (key.Key) {
      case Key::UpArrow:
        moveTo(selected == 0 ? itemCount - 1 : selected - 1);
        break;
      case Key::DownArrow:
        moveTo(selected == itemCount - 1 ? 0 : selected + 1);
        break;
      case Key::Enter:
      case Key::Spacebar:
      case Key::RightArrow:
        activate();
        break;
      case Key::Escape:
      case Key::LeftArrow:
        return;
      default:
        break;
    }
  }
}

}  // namespace Program
