// The popups that read a line: plain text and masked password.
#include <algorithm>
#include <string>

#include "console/PopupBox.h"
#include "console/PopupLayer.h"
#include "console/Popups.h"
#include "console/Prompts.h"
#include "platform/Current.h"
#include "platform/TypedText.h"
#include "platform/Utf16.h"

namespace Program {

using PopupDetail::PopupBox;
using PopupDetail::PopupLayer;
using Vorlane::ConsoleColor;
namespace Key = Vorlane::ConsoleKey;

std::optional<std::u16string> ShowTextInputPopup(std::u16string_view title, std::u16string_view subtitle,
                                                 std::u16string_view label,
                                                 std::optional<std::u16string_view> defaultText,
                                                 std::optional<std::u16string_view> hint) {
  const bool hasHint = hint.has_value() && !Vorlane::IsBlank(*hint);
  const std::int32_t shift = hasHint ? 2 : 0;
  PopupLayer layer;
  // The whole box with an open field, where the echo goes on.
  const auto drawWith = [title = std::u16string(title), subtitle = std::u16string(subtitle),
                         label = std::u16string(label), hint = hasHint ? std::u16string(*hint) : std::u16string(),
                         hasHint, shift](std::u16string_view typed) {
    const PopupBox box(58, 86, 10 + shift, 9 + shift);
    box.DrawTop();
    box.Line(1, title, ConsoleColor::White);
    box.Line(2, subtitle, ConsoleColor::DarkGray);
    if (hasHint) {
      box.Line(3, hint, ConsoleColor::Yellow);
      box.EmptyLine(4);
    }
    box.EmptyLine(3 + shift);
    box.Line(4 + shift, label, ConsoleColor::Gray);
    box.EmptyLine(5 + shift);
    box.EmptyLine(6 + shift);
    box.Line(7 + shift, u"Enter  Confirm    Esc  Cancel", ConsoleColor::DarkGray);
    box.DrawBottom();
    box.OpenField(5 + shift, typed);
    return box;
  };
  PopupBox box = drawWith({});
  // The answer is no secret (it is returned as a plain string), so what
  // stays in the field once the popup closes is kept as one.
  std::u16string shownLast;
  std::optional<std::u16string> typed = ReadLineOrCancel(u"", [&](std::u16string_view typedSoFar) {
    shownLast.assign(typedSoFar);
    return layer.ReadKey([&] { box = drawWith(typedSoFar); });
  }, [&] { return box.EchoRoom(); });
  Vorlane::CurrentConsole().ResetColor();
  layer.Close([drawWith, shownLast] {
    (void)drawWith(shownLast);
    Vorlane::CurrentConsole().ResetColor();
  });
  if (!typed) return std::nullopt;
  if (defaultText && Vorlane::IsBlank(*typed)) return std::u16string(*defaultText);
  return typed;
}

namespace {

constexpr std::int32_t kPasswordFieldRow = 5;

// One asterisk per character up to the field's width, spaces after them,
// and the cursor just after the last asterisk. In a window too narrow for
// the box the asterisks stop short of its last column, where the cursor
// stays; further characters are still taken.
void DrawPasswordField(const PopupBox& box, std::size_t length) {
  Vorlane::Console& console = Vorlane::CurrentConsole();
  const auto cells = static_cast<std::size_t>(box.FieldCellsInWindow());
  const std::size_t shown = std::min(length, cells);
  std::u16string field(shown, u'*');
  field.resize(cells, u' ');
  box.PlaceInField(kPasswordFieldRow, 0);
  console.SetForegroundColor(ConsoleColor::White);
  if (!field.empty()) console.Write(field);
  box.PlaceInField(kPasswordFieldRow, static_cast<std::int32_t>(shown));
}

}  // namespace

std::optional<Vorlane::SecureChars> ShowPasswordInputPopup(std::u16string_view title, std::u16string_view subtitle,
                                                           std::u16string_view label) {
  PopupLayer layer;
  Vorlane::Console& console = Vorlane::CurrentConsole();
  const auto drawWith = [title = std::u16string(title), subtitle = std::u16string(subtitle),
                         label = std::u16string(label)](std::size_t length) {
    const PopupBox box(58, 78, 10, 8);
    box.DrawTop();
    box.Line(1, title, ConsoleColor::White);
    box.Line(2, subtitle, ConsoleColor::DarkGray);
    box.EmptyLine(3);
    box.Line(4, label, ConsoleColor::Gray);
    box.EmptyLine(kPasswordFieldRow);
    box.Line(6, u"Enter  Confirm    Esc  Cancel", ConsoleColor::DarkGray);
    box.DrawBottom();
    box.OpenField(kPasswordFieldRow);
    if (length > 0) DrawPasswordField(box, length);
    return box;
  };
  // The wiping allocator zeroes every block the buffer outgrows and the
  // destructor zeroes the rest, however the popup is left.
  Vorlane::SecureChars buffer;
  PopupBox box = drawWith(0);
  const auto draw = [&] { box = drawWith(buffer.size()); };
  // Only the number of asterisks stays in view once the popup closes.
  const auto close = [&] {
    console.ResetColor();
    layer.Close([drawWith, length = buffer.size()] {
      (void)drawWith(length);
      Vorlane::CurrentConsole().ResetColor();
    });
  };
  for (;;) {
    const Vorlane::KeyInfo key = layer.ReadKey(draw);
    if (key.Key == Key::Escape) {
      close();
      return std::nullopt;
    }
    if (key.Key == Key::Enter) {
      close();
      return Vorlane::SecureChars(std::move(buffer));
    }
    if (key.Key == Key::Backspace) {
      if (Vorlane::RemoveLastCharacter(buffer) == 0) continue;
    } else {
      if (Vorlane::IsControl(key.KeyChar)) continue;
      buffer.push_back(key.KeyChar);
    }
    DrawPasswordField(box, buffer.size());
  }
}

}  // namespace Program
