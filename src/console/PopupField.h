#pragma once
// Internal to the popups and the keyfile dialogs: a line typed into a
// popup's field, wired to the line editor once for all of them.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "console/PopupBox.h"
#include "console/PopupLayer.h"
#include "platform/Console.h"

namespace Program::PopupDetail {

// The field of a popup that `draw` draws whole for the window as it is now,
// with the line typed so far in its field (PopupBox::OpenField), answering
// its box. Drawn with an empty field when made. Keys() reads each key over
// `layer`, drawing the popup again at a new size; Room() holds the echo to
// the box now on show. Only plain answers are typed into such a field, so
// the line it last showed is kept for what the popup leaves on the screen.
class PopupField {
 public:
  PopupField(PopupLayer& layer, std::function<PopupBox(std::u16string_view typed)> draw);

  std::function<Vorlane::KeyInfo(std::u16string_view)> Keys();
  std::function<std::size_t()> Room() const;
  const PopupBox& Box() const { return box_; }
  const std::u16string& Shown() const { return shown_; }
  // The popup drawn again with the line it last showed (after a message
  // drawn over it, say).
  void DrawAgain();

 private:
  PopupLayer& layer_;
  std::function<PopupBox(std::u16string_view)> draw_;
  PopupBox box_;
  std::u16string shown_;
};

}  // namespace Program::PopupDetail
