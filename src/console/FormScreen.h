#pragma once
// A screen that asks one question after another below its header: what it
// writes after the header runs on line by line, so writing it again at
// another width wraps it as a fresh draw would. The form notes everything
// written while it is open, and at any change of the window's size its
// prompts draw the header for the new size and write the rest again, the
// answers typed so far included. A form that moves the cursor, writes rows
// directly or clears the console can no longer be written again that way;
// it then stays as it is at a resize, as any screen did before.
#include <functional>
#include <memory>
#include <utility>
#include <string>
#include <string_view>

#include "console/WholeScreen.h"
#include "platform/Console.h"

namespace Program {

class FormScreen {
 public:
  // Clears the console and draws the header with `subtitle`; until the
  // form is closed, the current console is the form's, which notes and
  // passes on every call.
  explicit FormScreen(std::u16string_view subtitle);
  ~FormScreen();
  FormScreen(const FormScreen&) = delete;
  FormScreen& operator=(const FormScreen&) = delete;

  class Recorder;

 private:
  std::unique_ptr<Recorder> recorder_;
  Vorlane::Console* previous_;
};

// Drawing over the open form, as a popup does, for the object's life: the
// drawing goes to the console beneath the form and is not noted, so under
// the popup the form can still be written again at a new size. What the
// popup leaves on the screen once it is gone cannot be, and from then on the
// form stays as it is at a resize. Nothing changes when no form is open.
class DrawingOverForm {
 public:
  DrawingOverForm();
  ~DrawingOverForm();
  DrawingOverForm(const DrawingOverForm&) = delete;
  DrawingOverForm& operator=(const DrawingOverForm&) = delete;

  // `overlay` draws, for the window's size then, what is left once the
  // drawing is done, and leaves the cursor where it did: the form is then
  // still written again at a new size, the overlay in its turn, and goes on
  // after it.
  void LeaveOverlay(std::function<void()> overlay) { overlay_ = std::move(overlay); }
  // Whether the drawing goes beneath an open form.
  bool Active() const { return form_ != nullptr; }

 private:
  FormScreen::Recorder* form_;
  Vorlane::Console* previous_;
  std::function<void()> overlay_;
};

// The screen a prompt waits on: the innermost open form that can still be
// written again, or nullptr.
WholeScreen* CurrentFormScreen();

// One key; the open form, if any, is written again at any change of size
// while the key is awaited.
Vorlane::KeyInfo ReadKeyOnForm();

}  // namespace Program
