#pragma once
// A screen of many lines drawn for the window's size. Rows rewritten in
// place assume the layout of the last full draw, and a new width or height
// breaks that layout (a row that fitted runs into the next one, a column a
// wider window wrote stays, the window shows blank rows below the menu). So
// any change of size draws the screen whole again, while the screen waits
// for a key as well as between its own passes.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/Console.h"

namespace Program {

// A window's size as the screens lay themselves out for it.
struct WindowSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
  friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

// The size now; never raises (the safe queries' fallbacks when unreadable).
WindowSize CurrentWindowSize();

class WholeScreen {
 public:
  // `draw` clears the console and draws the whole screen for its size.
  // Until it is destroyed, the screen is the one on show (see ScreenOnShow);
  // screens live and end one inside another, so the last made is on top.
  explicit WholeScreen(std::function<void()> draw);
  ~WholeScreen();
  WholeScreen(const WholeScreen&) = delete;
  WholeScreen& operator=(const WholeScreen&) = delete;

  // Draws the whole screen, noting the size it was drawn for.
  void Draw();
  // The screen was drawn by other means (an animation) for `size`.
  void DrawnFor(WindowSize size);
  // Popups neither clear nor restore what they cover, so one that closed
  // stays in view until the screen is drawn again: `remains` draws it for
  // the window's size now, with what it showed last.
  // `level` is the number of popups in view when it opened: it lies over
  // those and under any that opened over it and closed before it.
  void Leave(std::size_t level, std::function<void()> remains);
  std::size_t PopupsInView() const { return remains_.size(); }
  // Draws the screen and the popups still in view over it, in turn.
  void DrawUnderPopups();
  bool Resized() const;
  // For screens that poll: draws anew when the size changed since the last draw.
  void RedrawIfResized();
  // One key; each change of size while it is awaited draws the screen anew
  // first. Console failures reach the caller.
  Vorlane::KeyInfo ReadKey();
  // What the screen shows can no longer be drawn again by `draw` (it was
  // written over by other means): while it is on top, no screen is on show.
  void Withdraw() { withdrawn_ = true; }
  friend WholeScreen* ScreenOnShow();

 private:
  std::function<void()> draw_;
  std::vector<std::function<void()>> remains_;
  WindowSize drawnFor_;
  WholeScreen* below_;
  bool withdrawn_ = false;
};

// The screen a popup is drawn over: the innermost screen alive, or nullptr
// when it was withdrawn or there is none. A popup draws it anew at a change
// of size and itself on top.
WholeScreen* ScreenOnShow();

}  // namespace Program
