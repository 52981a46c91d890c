#pragma once
// Internal to the popups, the keyfile dialogs and the questions drawn over
// a screen like them: a popup held over the screen on show. A popup lays
// itself out for the window's size, so at a change of size the screen
// beneath is drawn anew and the popup again on top, centred for the new
// size and with what was chosen or typed so far.
#include <cstddef>
#include <functional>
#include <utility>

#include "console/FormScreen.h"
#include "console/WholeScreen.h"
#include "platform/Console.h"

namespace Program::PopupDetail {

class PopupLayer {
 public:
  // Made before the popup draws anything: over a form, the popup draws
  // beneath the form's notes for as long as the layer lives.
  PopupLayer();
  ~PopupLayer();
  PopupLayer(const PopupLayer&) = delete;
  PopupLayer& operator=(const PopupLayer&) = delete;

  // While this popup waits for another one opened over it: `draw` draws
  // this popup as it stands, after the screen and before the one on top.
  void Showing(std::function<void()> draw) { showing_ = std::move(draw); }

  // One key. At each change of size while it is awaited, the screen on show
  // (when it can be drawn again), the popups open beneath this one, and then
  // `draw`, which draws the whole popup for the window as it is now.
  Vorlane::KeyInfo ReadKey(const std::function<void()>& draw);
  // The popup closes: what it shows stays in view over the screen on show,
  // drawn by `remains` (which owns all it needs) whenever a later popup
  // draws that screen anew, until the screen draws itself.
  void Close(std::function<void()> remains);
  // Over a form, what the popup leaves is drawn again in the form's turn
  // by `remains`, which also leaves the cursor where the popup did; the form
  // goes on being written again after it. Elsewhere as Close.
  void CloseWithinForm(std::function<void()> remains);

 private:
  // The popups open beneath this one, the lowest first.
  void DrawBeneath() const;

  DrawingOverForm overForm_;
  WindowSize drawnFor_;
  PopupLayer* beneath_;
  std::size_t level_ = 0;
  std::function<void()> showing_;
};

}  // namespace Program::PopupDetail
