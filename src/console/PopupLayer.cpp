/*
 * Keeps a stack of open popups through a file-level pointer to the topmost layer. Each layer links
 * to the one it was made over and takes itself off the top when destroyed. ReadKey waits for a
 * key, but first compares the window size with the one last drawn for. On any difference it
 * redraws the screen, every layer beneath from the lowest up, and then this popup.
 */
#include "console/PopupLayer.h"

#include <utility>

#include "platform/Current.h"

namespace Program::PopupDetail {

namespace {

PopupLayer* g_topLayer = nullptr;

}  // namespace

PopupLayer::PopupLayer() : drawnFor_(CurrentWindowSize()), beneath_(g_topLayer) {
  if (const WholeScreen* screen = ScreenOnShow()) level_ = screen->PopupsInView();
  g_topLayer = this;
}

PopupLayer::~PopupLayer() {
  if (g_topLayer == this) g_topLayer = beneath_;
}

void PopupLayer::DrawBeneath() const {
  if (beneath_ == nullptr) return;
  beneath_->DrawBeneath();
  if (beneath_->showing_) beneath_->showing_();
}

Vorlane::KeyInfo PopupLayer::ReadKey(const std::function<void()>& draw) {
  Vorlane::Console& console = Vorlane::CurrentConsole();
  for (;;) {
    // The size is taken before drawing: a resize while drawing shows as a
    // change, and both are drawn once more.
    if (CurrentWindowSize() != drawnFor_) {
      drawnFor_ = CurrentWindowSize();
      if (WholeScreen* screen = ScreenOnShow()) screen->DrawUnderPopups();
      DrawBeneath();
      draw();
      continue;
    }
    // A key is read only when the size still matches after the wait. A wake-up caused by a resize
    // loops back and redraws first.
    if (console.WaitForKeyOrResize() && CurrentWindowSize() == drawnFor_) return console.ReadKey();
  }
}

void PopupLayer::Close(std::function<void()> remains) {
  if (WholeScreen* screen = ScreenOnShow()) screen->Leave(level_, std::move(remains));
}

void PopupLayer::CloseWithinForm(std::function<void()> remains) {
  if (overForm_.Active()) {
    overForm_.LeaveOverlay(std::move(remains));
  } else {
    Close(std::move(remains));
  }
}

}  // namespace Program::PopupDetail
