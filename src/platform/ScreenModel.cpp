#include "platform/ScreenModel.h"

#include <algorithm>
#include <string>

namespace Vorlane {
namespace {

// U+061C, U+200E, U+200F, U+202A-U+202E and U+2066-U+2069.
bool IsBidiControl(char16_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

char16_t VisibleSubstitute(char16_t c) {
  if (c < 0x20) return static_cast<char16_t>(0x2400 + c);
  if (c == 0x7F) return char16_t(0x2421);
  if (c >= 0x80 && c <= 0x9F) return char16_t(0xFFFD);
  if (IsBidiControl(c)) return char16_t(0xFFFD);
  return c;
}

ScreenModel::ScreenModel(int width, int windowHeight, int bufferHeight)
    : width_(std::max(1, width)),
      windowHeight_(std::max(1, windowHeight)),
      configuredBufferHeight_(std::max(1, bufferHeight)),
      bufferHeight_(std::max(configuredBufferHeight_, windowHeight_)) {}

void ScreenModel::CheckRow(int row) const {
  if (row < 0 || row >= bufferHeight_) {
    throw ConsoleError("Row " + std::to_string(row) + " is outside the screen buffer.");
  }
}

std::vector<Cell>& ScreenModel::RowForWrite(int row, int minLength) {
  if (static_cast<int>(rows_.size()) <= row) rows_.resize(static_cast<std::size_t>(row) + 1);
  auto& cells = rows_[static_cast<std::size_t>(row)];
  if (static_cast<int>(cells.size()) < minLength) cells.resize(static_cast<std::size_t>(minLength));
  return cells;
}

void ScreenModel::AdvanceRow() {
  cursor_.Left = 0;
  if (cursor_.Top + 1 < bufferHeight_) {
    ++cursor_.Top;
  } else if (!rows_.empty()) {
    // Every row moves up by one; the window keeps its place, so its content
    // scrolls as on a console.
    rows_.pop_front();
  }
}

void ScreenModel::FollowCursor() {
  if (cursor_.Top < windowTop_) {
    windowTop_ = cursor_.Top;
  } else if (cursor_.Top >= windowTop_ + windowHeight_) {
    windowTop_ = cursor_.Top - windowHeight_ + 1;
  }
}

// Row by row rather than cell by cell: the live screen writes whole rows
// through the cursor every second.
void ScreenModel::Write(std::u16string_view text) {
  while (!text.empty()) {
    const std::size_t run = std::min(text.size(), static_cast<std::size_t>(width_ - cursor_.Left));
    auto& cells = RowForWrite(cursor_.Top, cursor_.Left + static_cast<int>(run));
    Cell* cell = cells.data() + cursor_.Left;
    for (std::size_t i = 0; i < run; ++i) cell[i] = Cell{VisibleSubstitute(text[i]), attribute_};
    cursor_.Left += static_cast<int>(run);
    text.remove_prefix(run);
    if (cursor_.Left >= width_) AdvanceRow();
  }
  FollowCursor();
}

void ScreenModel::NewLine() {
  AdvanceRow();
  FollowCursor();
}

void ScreenModel::Backspace() {
  if (cursor_.Left > 0) {
    --cursor_.Left;
  } else if (cursor_.Top > 0) {
    --cursor_.Top;
    cursor_.Left = width_ - 1;
  }
  FollowCursor();
}

void ScreenModel::SetForeground(ConsoleColor color) {
  attribute_ = static_cast<std::uint16_t>((attribute_ & 0xF0) | (static_cast<int>(color) & 15));
}

void ScreenModel::ResetColor() { attribute_ = kDefaultAttribute; }

void ScreenModel::Clear() {
  rows_.clear();
  cursor_ = {};
  windowTop_ = 0;
  ++repaintGeneration_;
}

void ScreenModel::SetCursor(int left, int top) {
  if (left < 0 || left >= width_ || top < 0 || top >= bufferHeight_) {
    throw ConsoleError("The cursor position " + std::to_string(left) + "," + std::to_string(top) +
                       " is outside the screen buffer.");
  }
  cursor_ = {left, top};
  FollowCursor();
}

void ScreenModel::SetWindowTop(int top) {
  if (top < 0 || top > bufferHeight_ - windowHeight_) {
    throw ConsoleError("The window cannot start at row " + std::to_string(top) + ".");
  }
  windowTop_ = top;
}

int ScreenModel::WriteRowCharacters(int row, std::u16string_view text, int limit) {
  CheckRow(row);
  int n = std::min(static_cast<int>(text.size()), width_);
  if (limit >= 0) n = std::min(n, limit);
  if (n == 0) return 0;
  auto& cells = RowForWrite(row, n);
  for (int i = 0; i < n; ++i) cells[static_cast<std::size_t>(i)].Char = VisibleSubstitute(text[static_cast<std::size_t>(i)]);
  return n;
}

int ScreenModel::WriteRowAttributes(int row, std::span<const std::uint16_t> attributes, int limit) {
  CheckRow(row);
  int n = std::min(static_cast<int>(attributes.size()), width_);
  if (limit >= 0) n = std::min(n, limit);
  if (n == 0) return 0;
  auto& cells = RowForWrite(row, n);
  for (int i = 0; i < n; ++i) {
    cells[static_cast<std::size_t>(i)].Attribute = static_cast<std::uint16_t>(attributes[static_cast<std::size_t>(i)] & 0xFF);
  }
  return n;
}

void ScreenModel::Resize(int width, int windowHeight) {
  width_ = std::max(1, width);
  windowHeight_ = std::max(1, windowHeight);
  bufferHeight_ = std::max(configuredBufferHeight_, windowHeight_);
  cursor_.Left = std::min(cursor_.Left, width_ - 1);
  windowTop_ = std::clamp(windowTop_, 0, bufferHeight_ - windowHeight_);
  FollowCursor();
  ++repaintGeneration_;
}

Cell ScreenModel::At(int left, int row) const {
  if (row < 0 || row >= static_cast<int>(rows_.size()) || left < 0 || left >= width_) return Cell{};
  const auto& cells = rows_[static_cast<std::size_t>(row)];
  return left < static_cast<int>(cells.size()) ? cells[static_cast<std::size_t>(left)] : Cell{};
}

std::vector<Cell> ScreenModel::RowCells(int row) const {
  std::vector<Cell> out(static_cast<std::size_t>(width_));
  if (row >= 0 && row < static_cast<int>(rows_.size())) {
    const auto& cells = rows_[static_cast<std::size_t>(row)];
    std::copy_n(cells.begin(), std::min(cells.size(), out.size()), out.begin());
  }
  return out;
}

std::u16string ScreenModel::RowText(int row) const {
  std::u16string text;
  for (const Cell& cell : RowCells(row)) text.push_back(cell.Char);
  return text;
}

}  // namespace Vorlane
