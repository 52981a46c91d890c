#include "console/PopupBox.h"

#include <algorithm>
#include <exception>
#include <string>

#include "console/LineEditor.h"
#include "console/SafeConsole.h"
#include "platform/Current.h"

namespace Program::PopupDetail {

using Vorlane::ConsoleColor;

PopupBox::PopupBox(std::int32_t minWidth, std::int32_t maxWidth, std::int32_t centringHeight,
                   std::int32_t rowsDrawn)
    : width_(std::clamp(SafeConsoleWidth() - 4, minWidth, maxWidth)), inner_(width_ - 4), rowsDrawn_(rowsDrawn) {
  Vorlane::Console& console = Vorlane::CurrentConsole();
  try {
    const std::int32_t windowWidth = console.WindowWidth();
    const std::int32_t windowTop = console.WindowTop();
    const std::int32_t windowHeight = console.WindowHeight();
    left_ = std::max(0, (windowWidth - width_) / 2);
    top_ = std::max(windowTop, windowTop + (windowHeight - centringHeight) / 2);
  } catch (const std::exception&) {
    left_ = 0;
    top_ = 0;
  }
  // A box that would reach below the buffer's last row is lifted so that it
  // ends on that row: the cursor cannot go further down.
  try {
    const std::int32_t bufferHeight = console.BufferHeight();
    if (top_ + rowsDrawn_ > bufferHeight) top_ = std::max(0, bufferHeight - rowsDrawn_);
  } catch (const std::exception&) {
  }
}

PopupBox PopupBox::At(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t inner,
                      std::int32_t rowsDrawn) {
  PopupBox box;
  box.width_ = width;
  box.inner_ = std::max(0, inner);
  box.left_ = left;
  box.top_ = top;
  box.rowsDrawn_ = rowsDrawn;
  return box;
}

namespace {

// A box drawn in a window narrower than its left column (one that shrank
// while the box was open) starts on the window's last column instead: the
// console refuses a column outside the window, and a box must never end the
// program.
void MoveTo(std::int32_t column, std::int32_t row) {
  Vorlane::CurrentConsole().SetCursorPosition(std::min(column, SafeRowWidth() - 1), row);
}

// One row of a box, `width` cells from its left column, written piece by
// piece, each piece in its colour. A row that fits may end on the window's
// last column (the cursor waits there and nothing wraps). In a window too
// narrow for it the row is cut short of that column, which is then blanked
// (End): text that ran on would wrap over the box's next row, and a column
// left alone would show the screen beneath beside the box.
class CutRow {
 public:
  CutRow(std::int32_t left, std::int32_t row, std::int32_t width) : row_(row) {
    windowWidth_ = SafeRowWidth();
    cut_ = left + width > windowWidth_;
    room_ = cut_ ? windowWidth_ - 1 - left : width;
    edgeIsOurs_ = cut_ && left < windowWidth_;
    if (room_ > 0) MoveTo(left, row);
  }
  void Put(std::u16string_view text, ConsoleColor colour) {
    if (room_ <= 0 || text.empty()) return;
    Vorlane::Console& console = Vorlane::CurrentConsole();
    const std::u16string_view shown = text.substr(0, static_cast<std::size_t>(room_));
    console.SetForegroundColor(colour);
    console.Write(shown);
    room_ -= static_cast<std::int32_t>(shown.size());
  }
  void End() {
    Vorlane::Console& console = Vorlane::CurrentConsole();
    console.ResetColor();
    if (!edgeIsOurs_) return;
    console.SetCursorPosition(windowWidth_ - 1, row_);
    console.Write(u" ");
  }

 private:
  std::int32_t row_;
  std::int32_t windowWidth_ = 0;
  std::int32_t room_ = 0;
  bool cut_ = false;
  bool edgeIsOurs_ = false;
};

void DrawBorder(std::int32_t left, std::int32_t top, std::int32_t width, char16_t first, char16_t last) {
  std::u16string border(static_cast<std::size_t>(width), u'\u2500');
  border.front() = first;
  border.back() = last;
  CutRow row(left, top, width);
  row.Put(border, ConsoleColor::DarkGray);
  row.End();
}

}  // namespace

void PopupBox::DrawTop() const { DrawBorder(left_, top_, width_, u'\u250C', u'\u2510'); }

void PopupBox::DrawBottom() const { DrawBorder(left_, top_ + rowsDrawn_ - 1, width_, u'\u2514', u'\u2518'); }

void PopupBox::Line(std::int32_t offset, std::u16string_view text, ConsoleColor colour) const {
  const std::size_t inner = static_cast<std::size_t>(Inner());
  std::u16string cell(text.substr(0, inner));
  cell.resize(inner, u' ');
  CutRow row(left_, top_ + offset, width_);
  row.Put(u"\u2502 ", ConsoleColor::DarkGray);
  row.Put(cell, colour);
  row.Put(u" \u2502", ConsoleColor::DarkGray);
  row.End();
}

void PopupBox::EmptyLine(std::int32_t offset) const { Line(offset, u"", ConsoleColor::Gray); }

std::int32_t PopupBox::FieldCellsInWindow() const {
  return std::clamp(SafeRowWidth() - 1 - FieldLeft(), 0, inner_);
}

void PopupBox::PlaceInField(std::int32_t offset, std::int32_t cells) const {
  MoveTo(FieldLeft() + cells, RowTop(offset));
}

std::size_t PopupBox::EchoRoom() const {
  return static_cast<std::size_t>(std::max(0, SafeRowWidth() - 1 - FieldLeft()));
}

void PopupBox::OpenField(std::int32_t offset, std::u16string_view typed) const {
  Vorlane::Console& console = Vorlane::CurrentConsole();
  const std::int32_t cells = FieldCellsInWindow();
  // Blanked in the echo's colour, as a character taken back is: the field
  // then looks the same whether it was typed into or drawn anew.
  PlaceInField(offset, 0);
  console.SetForegroundColor(ConsoleColor::White);
  if (cells > 0) console.Write(std::u16string(static_cast<std::size_t>(cells), u' '));
  PlaceInField(offset, 0);
  WriteEcho(typed, /*masked=*/false, EchoRoom());
}

}  // namespace Program::PopupDetail
