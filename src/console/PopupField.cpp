/*
 * Ties a popup's redraw function to the line editor. The constructor draws the popup once with an
 * empty field. Keys() records the line typed so far before each key, so a resize redraws the popup
 * with that line. Room() reads the echo room of the box drawn last. The returned functions capture
 * this, so the field must outlive them.
 */
#include "console/PopupField.h"

#include <utility>

namespace Program::PopupDetail {

PopupField::PopupField(PopupLayer& layer, std::function<PopupBox(std::u16string_view typed)> draw)
    : layer_(layer), draw_(std::move(draw)), box_(draw_({})) {}

std::function<Vorlane::KeyInfo(std::u16string_view)> PopupField::Keys() {
  return [this](std::u16string_view typed) {
    shown_.assign(typed);
    return layer_.ReadKey([this] { box_ = draw_(shown_); });
  };
}

std::function<std::size_t()> PopupField::Room() const {
  return [this] { return box_.EchoRoom(); };
}

void PopupField::DrawAgain() { box_ = draw_(shown_); }

}  // namespace Program::PopupDetail
