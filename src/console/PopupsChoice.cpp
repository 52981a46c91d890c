// The popups that show text and read keys only: message, confirmation and
// selection list.
#include <cstddef>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "console/PopupBox.h"
#include "console/PopupLayer.h"
#include "console/Popups.h"
#include "platform/Current.h"
#include "platform/Errors.h"

namespace Program {

using PopupDetail::PopupBox;
using PopupDetail::PopupLayer;
using Vorlane::ConsoleColor;
namespace Key = Vorlane::ConsoleKey;

// The draw lambda owns copies of the texts, so the same callable serves the resize redraw and,
// passed to Close, later redraws after this function has returned.
void ShowMessagePopup(std::u16string_view title, std::u16string_view message, ConsoleColor colour) {
  PopupLayer layer;
  const auto draw = [title = std::u16string(title), message = std::u16string(message), colour] {
    // The box is 58 to 82 wide and centred as if 8 rows tall; its 7 rows drawn put the top border
    // on row 0, content on rows 1 to 5 and the bottom border on row 6.
    const PopupBox box(58, 82, 8, 7);
    box.DrawTop();
    box.Line(1, title, ConsoleColor::White);
    box.EmptyLine(2);
    box.Line(3, message, colour);
    box.EmptyLine(4);
    box.Line(5, u"Press any key to continue.", ConsoleColor::DarkGray);
    box.DrawBottom();
  };
  draw();
  (void)layer.ReadKey(draw);
  layer.Close(draw);
}

namespace {

// The row for both choices, below the message on row 2 and a blank row 3.
constexpr std::int32_t kChoiceRow = 4;

// Rewrites only the choice row. Either way the second label starts six columns after the end of
// the first: "> A" + six spaces + "B" when the first is selected, and "  A" + "    > " + "B" when
// it is not.
void DrawChoice(const PopupBox& box, std::u16string_view first, std::u16string_view second, bool firstSelected) {
  std::u16string row = firstSelected ? u"> " : u"  ";
  row += first;
  row += firstSelected ? u"      " : u"    > ";
  row += second;
  box.Line(kChoiceRow, row, ConsoleColor::White);
}

}  // namespace

bool ShowConfirmPopup(std::u16string_view title, std::u16string_view message, std::u16string_view firstLabel,
                      std::u16string_view secondLabel) {
  PopupLayer layer;
  const auto drawWith = [title = std::u16string(title), message = std::u16string(message),
                         first = std::u16string(firstLabel), second = std::u16string(secondLabel)](bool firstSelected) {
    // The box is 52 to 72 wide and draws 8 rows, so its bottom border is row 7.
    const PopupBox box(52, 72, 8, 8);
    box.DrawTop();
    box.Line(1, title, ConsoleColor::White);
    box.Line(2, message, ConsoleColor::Yellow);
    box.EmptyLine(3);
    DrawChoice(box, first, second, firstSelected);
    box.EmptyLine(5);
    box.Line(6, u"Left/Right  Choose    Enter  Confirm    Esc  Cancel", ConsoleColor::DarkGray);
    box.DrawBottom();
    return box;
  };
  bool firstSelected = true;
  // The box keeps the latest geometry, so an arrow key can rewrite just the choice row in place.
  PopupBox box = drawWith(firstSelected);
  // Captures by reference, so a resize redraws with the current choice and also refreshes box for
  // the in-place updates that follow.
  const auto draw = [&] { box = drawWith(firstSelected); };

  for (;;) {
    const int key = layer.ReadKey(draw).Key;
    if (key == Key::Escape || key == Key::Enter) {
      // The closure copies drawWith and the final choice, so the popup can be redrawn as it was
      // left after this frame is gone.
      layer.Close([drawWith, firstSelected] { (void)drawWith(firstSelected); });
      // Esc gives false whatever is selected; Enter gives true only when the first choice is
      // selected.
      return key == Key::Enter && firstSelected;
    }
    if (key == Key::LeftArrow || key == Key::RightArrow) {
      // With only two choices, Left and Right both simply toggle.
      firstSelected = !firstSelected;
      DrawChoice(box, firstLabel, secondLabel, firstSelected);
    }
  }
}

namespace {

// Option i goes on row 4 + i, after the title, the subtitle and a blank row.
constexpr std::int32_t kFirstOptionRow = 4;

void DrawOption(const PopupBox& box, std::int32_t index, std::u16string_view text, bool selected) {
  std::u16string row = selected ? u"> " : u"  ";
  row += text;
  box.Line(kFirstOptionRow + index, row, selected ? ConsoleColor::White : ConsoleColor::Gray);
}

}  // namespace

int ShowSelectionPopup(std::u16string_view title, std::u16string_view subtitle,
                       std::span<const std::u16string> options, std::int32_t initialIndex,
                       std::int32_t& selectedIndex) {
  // Room for the rows around the options keeps every row number in range.
  if (options.empty() || options.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() - 8))
    throw Vorlane::ArgumentError(u"At least one option is required.", u"options");
  const auto count = static_cast<std::int32_t>(options.size());
  // Both checks come before the layer is made, so bad arguments throw before anything is drawn.
  if (initialIndex < 0 || initialIndex >= count) throw Vorlane::ArgumentOutOfRangeError(u"initialIndex");

  PopupLayer layer;
  // The copy moves into the closure, so the redraw passed to Close never reads the caller's span
  // after return.
  std::vector<std::u16string> ownOptions(options.begin(), options.end());
  const auto drawWith = [title = std::u16string(title), subtitle = std::u16string(subtitle),
                         options = std::move(ownOptions), count](std::int32_t selected) {
    // With 3 options the box draws 10 rows: top 0, title 1, subtitle 2, blank 3, options 4 to 6,
    // blank 7, help 8 and bottom 9. It is centred as if 11 rows tall.
    const PopupBox box(54, 76, count + 8, count + 7);
    box.DrawTop();
    box.Line(1, title, ConsoleColor::White);
    box.Line(2, subtitle, ConsoleColor::DarkGray);
    box.EmptyLine(3);
    for (std::int32_t i = 0; i < count; ++i)
      DrawOption(box, i, options[static_cast<std::size_t>(i)], i == selected);
    box.EmptyLine(count + 4);
    box.Line(count + 5, u"Up/Down  Navigate    Enter  Select    Esc  Cancel", ConsoleColor::DarkGray);
    box.DrawBottom();
    return box;
  };
  std::int32_t selected = initialIndex;
  PopupBox box = drawWith(selected);
  const auto draw = [&] { box = drawWith(selected); };

  for (;;) {
    const int key = layer.ReadKey(draw).Key;
    if (key == Key::UpArrow || key == Key::DownArrow) {
      const std::int32_t previous = selected;
      // Wraps at both ends: with three options, Up from 0 gives (3 + 0 - 1) % 3 = 2 and Down from
      // 2 gives 0. Adding count first keeps the left operand of % non-negative.
      selected = key == Key::UpArrow ? (count + selected - 1) % count : (selected + 1) % count;
      // Only the two rows that change are rewritten, in the box from the latest full draw.
      DrawOption(box, previous, options[static_cast<std::size_t>(previous)], false);
      DrawOption(box, selected, options[static_cast<std::size_t>(selected)], true);
    } else if (key == Key::Enter || key == Key::Escape || key == Key::LeftArrow || key == Key::RightArrow) {
      layer.Close([drawWith, selected] { (void)drawWith(selected); });
      // The index is stored only on closing, together with the key that closed the list.
      selectedIndex = selected;
      return key;
    }
  }
}

}  // namespace Program
