#include "console/PopupLayer.h"

#include <utility>

#include "platform/Current.h"

namespace Program::PopupDetail {

PopupLayer::PopupLayer() : drawnFor_(CurrentWindowSize()) {}

Vorlane::KeyInfo PopupLayer::ReadKey(const std::function<void()>& draw) {
  Vorlane::Console& console = Vorlane::CurrentConsole();
  for (;;) {
    // The size is taken before drawing: a resize while drawing shows as a
    // change, and both are drawn once more.
    if (CurrentWindowSize() != drawnFor_) {
      drawnFor_ = CurrentWindowSize();
      if (WholeScreen* screen = ScreenOnShow()) screen->DrawUnderPopups();
      draw();
      continue;
    }
    if (console.WaitForKeyOrResize() && CurrentWindowSize() == drawnFor_) return console.ReadKey();
  }
}

void PopupLayer::Close(std::function<void()> remains) {
  if (WholeScreen* screen = ScreenOnShow()) screen->Leave(std::move(remains));
}

}  // namespace Program::PopupDetail
