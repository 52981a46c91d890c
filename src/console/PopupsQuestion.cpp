// The yes-or-no popup: a question too long for one row, answered by a key.
#include <algorithm>
#include <string>
#include <vector>

#include "console/PopupBox.h"
#include "console/PopupLayer.h"
#include "console/Popups.h"
#include "platform/Current.h"

namespace Program {

using PopupDetail::PopupBox;
using Vorlane::ConsoleColor;
namespace Key = Vorlane::ConsoleKey;

// Skips runs of spaces and takes each word up to the next space. A new row starts when a space
// plus the word would pass width. For width 10 and "aa bbb cccc dd", adding "cccc" to "aa bbb"
// gives 6 + 1 + 4 = 11 > 10, so the rows are "aa bbb" and "cccc dd". A word longer than width
// lands alone on a row, unbroken.
std::vector<std::u16string> WrapWords(std::u16string_view text, std::size_t width) {
  std::vector<std::u16string> rows;
  std::u16string row;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && text[at] == u' ') ++at;
    const std::size_t end = std::min(text.find(u' ', at), text.size());
    // Reached only when the text ends in spaces: after the skip, at equals the size, and find's
    // npos is cut to that same size.
    if (end == at) break;
    const std::u16string_view word = text.substr(at, end - at);
    if (!row.empty() && row.size() + 1 + word.size() > width) {
      rows.push_back(std::move(row));
      row.clear();
    }
    if (!row.empty()) row += u' ';
    row += word;
    at = end;
  }
  // An empty or all-space text still yields one empty row, so the popup always has at least one
  // question row.
  if (!row.empty() || rows.empty()) rows.push_back(std::move(row));
  return rows;
}

bool ShowYesNoPopup(std::u16string_view title, std::u16string_view question) {
  // The message popup's widths; the height follows from the rows the
  // question takes at the width the window gives.
  constexpr std::int32_t kMinWidth = 58, kMaxWidth = 82;
  PopupDetail::PopupLayer layer;
  const auto draw = [title = std::u16string(title), question = std::u16string(question)] {
    // A throwaway box with the same width range gives the inner width this window allows, so the
    // question is wrapped to the width the real box will have.
    const std::int32_t inner = PopupBox(kMinWidth, kMaxWidth, 0, 0).Inner();
    const std::vector<std::u16string> rows = WrapWords(question, static_cast<std::size_t>(inner));
    const auto questionRows = static_cast<std::int32_t>(rows.size());
    // Rows drawn are top, title, blank, the question rows, blank and bottom, that is questionRows
    // + 5. For two question rows that gives 7, with the bottom border on row 6.
    const PopupBox box(kMinWidth, kMaxWidth, questionRows + 6, questionRows + 5);
    box.DrawTop();
    box.Line(1, title, ConsoleColor::White);
    box.EmptyLine(2);
    for (std::int32_t k = 0; k < questionRows; ++k)
      box.Line(3 + k, rows[static_cast<std::size_t>(k)], ConsoleColor::Yellow);
    box.EmptyLine(3 + questionRows);
    box.DrawBottom();
  };
  draw();

  for (;;) {
    const int key = layer.ReadKey(draw).Key;
    // Y and N are found as offsets from Key::A, which counts on letter key codes following
    // alphabet order.
    const bool yes = key == Key::A + ('Y' - 'A');
    if (yes || key == Key::A + ('N' - 'A') || key == Key::Escape) {
      layer.Close(draw);
      return yes;
    }
  }
}

}  // namespace Program
