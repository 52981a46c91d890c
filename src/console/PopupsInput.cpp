// The popups that read a line: plain text and masked password.
#include <cstddef>
#include <string>

#include "console/LineEditor.h"
#include "console/PopupBox.h"
#include "console/PopupField.h"
#include "console/PopupLayer.h"
#include "console/Popups.h"
#include "console/Prompts.h"
#include "platform/Current.h"
#include "platform/Utf16.h"

namespace Program {

using PopupDetail::PopupBox;
using PopupDetail::PopupField;
using PopupDetail::PopupLayer;
using Vorlane::ConsoleColor;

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
  // The answer is no secret (it is returned as a plain string), so what
  // stays in the field once the popup closes is kept as one.
  PopupField field(layer, drawWith);
  std::optional<std::u16string> typed = ReadLineOrCancel(u"", field.Keys(), field.Room());
  Vorlane::CurrentConsole().ResetColor();
  layer.Close([drawWith, shownLast = field.Shown()] {
    (void)drawWith(shownLast);
    Vorlane::CurrentConsole().ResetColor();
  });
  if (!typed) return std::nullopt;
  if (defaultText && Vorlane::IsBlank(*typed)) return std::u16string(*defaultText);
  return typed;
}

std::optional<Vorlane::SecureChars> ShowPasswordInputPopup(std::u16string_view title, std::u16string_view subtitle,
                                                           std::u16string_view label) {
  constexpr std::int32_t kFieldRow = 5;
  PopupLayer layer;
  // The whole box with its field, one asterisk per character typed up to
  // the field's width (short of the window's last column in a window too
  // narrow for it), and the cursor after them. Only the count matters, so
  // what is drawn is asterisks, never the password.
  const auto drawWith = [title = std::u16string(title), subtitle = std::u16string(subtitle),
                         label = std::u16string(label)](std::size_t length) {
    const PopupBox box(58, 78, 10, 8);
    box.DrawTop();
    box.Line(1, title, ConsoleColor::White);
    box.Line(2, subtitle, ConsoleColor::DarkGray);
    box.EmptyLine(3);
    box.Line(4, label, ConsoleColor::Gray);
    box.EmptyLine(kFieldRow);
    box.Line(6, u"Enter  Confirm    Esc  Cancel", ConsoleColor::DarkGray);
    box.DrawBottom();
    box.OpenField(kFieldRow);
    WriteEcho(std::u16string(length, u'*'), /*masked=*/true, static_cast<std::size_t>(box.FieldCellsInWindow()));
    return box;
  };
  PopupBox box = drawWith(0);
  std::size_t length = 0;
  // The line editor keeps the characters in wiping memory throughout; only
  // their count leaves it.
  std::optional<Vorlane::SecureChars> password =
      EditLine(LineEcho{true, [&] { return static_cast<std::size_t>(box.FieldCellsInWindow()); }},
               [&](std::u16string_view typedSoFar) {
                 length = typedSoFar.size();
                 return layer.ReadKey([&] { box = drawWith(length); });
               });
  // Only the number of asterisks stays in view once the popup closes.
  Vorlane::CurrentConsole().ResetColor();
  layer.Close([drawWith, length] {
    (void)drawWith(length);
    Vorlane::CurrentConsole().ResetColor();
  });
  return password;
}

}  // namespace Program
