/*
 * Runs the shared key loop of the settings lists, moving the caller's selection and redrawing rows
 * through the caller's callbacks.
 */
#include "screens/SettingsList.h"

#include "platform/Console.h"

namespace Program {

void RunSettingsList(WholeScreen& screen, int itemCount, int& selected, const std::function<void(int, bool)>& drawItem,
                     const std::function<void()>& activate) {
  namespace Key = Vorlane::ConsoleKey;
  // The old row is drawn unselected before `selected` changes, and only then is the new row drawn
  // selected.
  const auto moveTo = [&](int index) {
    drawItem(selected, false);
    selected = index;
    drawItem(selected, true);
  };
  for (;;) {
    const Vorlane::KeyInfo key = screen.ReadKey();
    switch (key.Key) {
      case Key::UpArrow:
        // The selection wraps, so Up from index 0 of 9 items goes to index 8.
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
