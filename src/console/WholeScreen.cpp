/*
 * Keeps a stack of live screens linked through below_, with g_topScreen as its head, so that
 * popups can find the screen to draw over. Each screen remembers the window size of its last draw
 * and the closures of popups left on it. When Resized reports a change, Draw runs and drops those
 * closures, while DrawUnderPopups replays them over the fresh screen.
 */
#include "console/WholeScreen.h"

#include <algorithm>
#include <utility>

#include "console/SafeConsole.h"
#include "platform/Current.h"

namespace Program {

WindowSize CurrentWindowSize() { return {SafeRowWidth(), SafeWindowHeight()}; }

namespace {

WholeScreen* g_topScreen = nullptr;

}  // namespace

WholeScreen::WholeScreen(std::function<void()> draw) : draw_(std::move(draw)), below_(g_topScreen) {
  g_topScreen = this;
}

WholeScreen::~WholeScreen() {
  if (g_topScreen == this) g_topScreen = below_;
}

WholeScreen* ScreenOnShow() { return g_topScreen && !g_topScreen->withdrawn_ ? g_topScreen : nullptr; }

// The size is taken before drawing: a resize while the screen is drawn
// then shows as a change, and the screen is drawn once more.
void WholeScreen::Draw() {
  remains_.clear();
  drawnFor_ = CurrentWindowSize();
  draw_();
}

void WholeScreen::DrawnFor(WindowSize size) {
  remains_.clear();
  drawnFor_ = size;
}

void WholeScreen::Leave(std::size_t level, std::function<void()> remains) {
  // A level past the end appends: with one closure held and level 3, the new one goes at index 1,
  // on top.
  const auto at = remains_.begin() + static_cast<std::ptrdiff_t>(std::min(level, remains_.size()));
  remains_.insert(at, std::move(remains));
}

void WholeScreen::DrawUnderPopups() {
  drawnFor_ = CurrentWindowSize();
  draw_();
  for (const std::function<void()>& remains : remains_) remains();
}

bool WholeScreen::Resized() const { return CurrentWindowSize() != drawnFor_; }

void WholeScreen::RedrawIfResized() {
  if (Resized()) Draw();
}

Vorlane::KeyInfo WholeScreen::ReadKey() {
  Vorlane::Console& console = Vorlane::CurrentConsole();
  for (;;) {
    RedrawIfResized();
    if (console.WaitForKeyOrResize() && !Resized()) return console.ReadKey();
  }
}

}  // namespace Program
