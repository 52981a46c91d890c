#include "platform/ScreenModel.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <string>
#include <type_traits>

namespace Vorlane {
namespace {

// A cell is one 32-bit word: its character in one half, its attribute in the
// other. Rows are written eight whole cells at a time, each half merged in
// with a mask, so that the compiler writes them with vector instructions.
static_assert(sizeof(Cell) == 4 && offsetof(Cell, Attribute) == 2 && std::is_trivially_copyable_v<Cell>);
constexpr unsigned kCharShift = std::endian::native == std::endian::little ? 0 : 16;
constexpr unsigned kAttributeShift = 16 - kCharShift;
constexpr std::size_t kCellsPerStep = 8;

// Sets one half of each of the first `count` cells to value(i), keeping the other.
template <unsigned kShift, typename Value>
void SetHalves(Cell* cells, std::size_t count, Value value) {
  constexpr std::uint32_t kKeep = ~(std::uint32_t{0xFFFF} << kShift);
  if (count < kCellsPerStep) {
    for (std::size_t i = 0; i < count; ++i) {
      std::uint32_t word;
      std::memcpy(&word, static_cast<const void*>(cells + i), sizeof word);
      word = (word & kKeep) | (std::uint32_t{value(i)} << kShift);
      std::memcpy(static_cast<void*>(cells + i), &word, sizeof word);
    }
    return;
  }
  // The last step ends at the last cell, overlapping the one before.
  for (std::size_t step = 0; step < count; step += kCellsPerStep) {
    const std::size_t i = std::min(step, count - kCellsPerStep);
    std::uint32_t words[kCellsPerStep];
    std::memcpy(words, static_cast<const void*>(cells + i), sizeof words);
    for (std::size_t k = 0; k < kCellsPerStep; ++k)
      words[k] = (words[k] & kKeep) | (std::uint32_t{value(i + k)} << kShift);
    std::memcpy(static_cast<void*>(cells + i), words, sizeof words);
  }
}

// Copies the text's units into the cells' characters as they are and answers
// whether any of them needs a stand-in. One pass over eight units at a time,
// the test accumulated lane by lane, so that both compile to vector
// instructions: every row the screens write goes through here.
bool CopyPlainCharacters(Cell* cells, std::u16string_view text) {
  constexpr std::uint32_t kKeep = ~(std::uint32_t{0xFFFF} << kCharShift);
  const std::size_t size = text.size();
  if (size < kCellsPerStep) {
    bool any = false;
    for (std::size_t i = 0; i < size; ++i) {
      cells[i].Char = text[i];
      any |= NeedsVisibleSubstitute(text[i]);
    }
    return any;
  }
  std::uint16_t lanes[kCellsPerStep] = {};
  // The last step ends at the text's end, overlapping the one before: its
  // cells are written twice with the same units.
  for (std::size_t step = 0; step < size; step += kCellsPerStep) {
    const std::size_t i = std::min(step, size - kCellsPerStep);
    std::uint32_t words[kCellsPerStep];
    std::memcpy(words, static_cast<const void*>(cells + i), sizeof words);
    for (std::size_t k = 0; k < kCellsPerStep; ++k) {
      const char16_t c = text[i + k];
      lanes[k] |= static_cast<std::uint16_t>(NeedsVisibleSubstitute(c));
      words[k] = (words[k] & kKeep) | (std::uint32_t{c} << kCharShift);
    }
    std::memcpy(static_cast<void*>(cells + i), words, sizeof words);
  }
  std::uint16_t any = 0;
  for (const std::uint16_t lane : lanes) any = static_cast<std::uint16_t>(any | lane);
  return any != 0;
}

// The text's units into the cells' characters, attributes left alone.
void CopyCharacters(Cell* cells, std::u16string_view text) {
  if (CopyPlainCharacters(cells, text))
    SetHalves<kCharShift>(cells, text.size(), [text](std::size_t i) { return VisibleSubstitute(text[i]); });
}

}  // namespace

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
    const std::uint16_t attribute = attribute_;
    SetHalves<kAttributeShift>(cell, run, [attribute](std::size_t) { return attribute; });
    CopyCharacters(cell, text.substr(0, run));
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
  CopyCharacters(cells.data(), text.substr(0, static_cast<std::size_t>(n)));
  return n;
}

int ScreenModel::WriteRowAttributes(int row, std::span<const std::uint16_t> attributes, int limit) {
  CheckRow(row);
  int n = std::min(static_cast<int>(attributes.size()), width_);
  if (limit >= 0) n = std::min(n, limit);
  if (n == 0) return 0;
  auto& cells = RowForWrite(row, n);
  SetHalves<kAttributeShift>(cells.data(), static_cast<std::size_t>(n),
                             [attributes](std::size_t i) { return static_cast<std::uint16_t>(attributes[i] & 0xFF); });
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
