#pragma once
// Internal to the popups and the keyfile dialogs: a popup held over the
// screen on show. A popup lays itself out for the window's size, so at a
// change of size the screen beneath is drawn anew and the popup again on
// top, centred for the new size and with what was chosen or typed so far.
#include <functional>

#include "console/FormScreen.h"
#include "console/WholeScreen.h"
#include "platform/Console.h"

namespace Program::PopupDetail {

class PopupLayer {
 public:
  // Made before the popup draws anything: over a form, the popup draws
  // beneath the form's notes for as long as the layer lives.
  PopupLayer();

  // One key. At each change of size while it is awaited, the screen on show
  // (when it can be drawn again) and then `draw`, which draws the whole
  // popup for the window as it is now.
  Vorlane::KeyInfo ReadKey(const std::function<void()>& draw);
  // The popup closes: what it shows stays in view over the screen on show,
  // drawn by `remains` (which owns all it needs) whenever a later popup
  // draws that screen anew, until the screen draws itself.
  void Close(std::function<void()> remains);

 private:
  DrawingOverForm overForm_;
  WindowSize drawnFor_;
};

}  // namespace Program::PopupDetail
