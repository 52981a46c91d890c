#include "platform/ScreenModel.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <string>
#include <type_traits>

namespace Vorlane {
namespace {

// Rows are written eight units at a time: the fixed inner loops below
// compile to vector instructions, and the screens write whole rows.
constexpr std::size_t kStep = 8;

// A cell as one 32-bit word: its character in one half, its attribute in the other.
static_assert(sizeof(Cell) == 4 && offsetof(Cell, Attribute) == 2 && std::is_trivially_copyable_v<Cell>);
constexpr unsigned kCharShift = std::endian::native == std::endian::little ? 0 : 16;
constexpr unsigned kAttributeShift = 16 - kCharShift;

// Whether any unit of the text needs a stand-in. The cheap test runs over
// the whole text lane by lane (its last step overlapping the one before);
// only a text it flags is tested exactly.
bool AnyNeedsVisibleSubstitute(std::u16string_view text) {
  const std::size_t size = text.size();
  if (size < kStep) return std::any_of(text.begin(), text.end(), NeedsVisibleSubstitute);
  std::uint16_t lanes[kStep] = {};
  for (std::size_t step = 0; step < size; step += kStep) {
    const std::size_t i = std::min(step, size - kStep);
    for (std::size_t k = 0; k < kStep; ++k) lanes[k] |= static_cast<std::uint16_t>(MayNeedVisibleSubstitute(text[i + k]));
  }
  std::uint16_t maybe = 0;
  for (const std::uint16_t lane : lanes) maybe = static_cast<std::uint16_t>(maybe | lane);
  return maybe != 0 && std::any_of(text.begin(), text.end(), NeedsVisibleSubstitute);
}

void CopyCharacters(char16_t* out, std::u16string_view text) {
  if (AnyNeedsVisibleSubstitute(text)) {
    std::transform(text.begin(), text.end(), out, VisibleSubstitute);
  } else {
    std::copy(text.begin(), text.end(), out);
  }
}

// out[i] = value(i) for the first `count` attributes.
template <typename Value>
void SetAttributes(std::uint8_t* out, std::size_t count, Value value) {
  if (count < kStep) {
    for (std::size_t i = 0; i < count; ++i) out[i] = value(i);
    return;
  }
  // The last step ends at the last attribute, overlapping the one before.
  for (std::size_t step = 0; step < count; step += kStep) {
    const std::size_t i = std::min(step, count - kStep);
    // Through a block of its own, as `value` may read memory `out` could alias.
    std::uint8_t block[kStep];
    for (std::size_t k = 0; k < kStep; ++k) block[k] = value(i + k);
    std::copy(block, block + kStep, out + i);
  }
}

}  // namespace

ScreenModel::ScreenModel(int width, int windowHeight, int bufferHeight)
    : width_(std::max(1, width)),
      windowHeight_(std::max(1, windowHeight)),
      configuredBufferHeight_(std::max(1, bufferHeight)),
      bufferHeight_(std::max(configuredBufferHeight_, windowHeight_)),
      blankRow_(static_cast<std::size_t>(width_)) {}

void ScreenModel::FailRow(int row) {
  throw ConsoleError("Row " + std::to_string(row) + " is outside the screen buffer.");
}

void ScreenModel::Row::Grow(std::size_t length) {
  if (length <= length_) return;
  decltype(units_) grown(length + (length + 1) / 2);
  const auto chars = std::copy_n(Chars(), length_, grown.begin());
  std::fill(chars, grown.begin() + static_cast<std::ptrdiff_t>(length), Cell{}.Char);
  auto* attributes = reinterpret_cast<std::uint8_t*>(grown.data() + length);
  std::fill(std::copy_n(Attributes(), length_, attributes), attributes + length,
            static_cast<std::uint8_t>(Cell{}.Attribute));
  units_.swap(grown);
  length_ = length;
}

ScreenModel::Row& ScreenModel::RowForWrite(int row, int minLength) {
  if (static_cast<int>(rows_.size()) <= row) rows_.resize(static_cast<std::size_t>(row) + 1);
  Row& cells = rows_[static_cast<std::size_t>(row)];
  if (static_cast<int>(cells.Length()) < minLength) cells.Grow(static_cast<std::size_t>(minLength));
  return cells;
}

void ScreenModel::AdvanceRow() {
  wrapPending_ = false;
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
    if (wrapPending_) AdvanceRow();
    const std::size_t run = std::min(text.size(), static_cast<std::size_t>(width_ - cursor_.Left));
    Row& cells = RowForWrite(cursor_.Top, cursor_.Left + static_cast<int>(run));
    const auto left = static_cast<std::size_t>(cursor_.Left);
    std::fill_n(cells.Attributes() + left, run, static_cast<std::uint8_t>(attribute_));
    CopyCharacters(cells.Chars() + left, text.substr(0, run));
    cursor_.Left += static_cast<int>(run);
    text.remove_prefix(run);
    if (cursor_.Left >= width_) {
      cursor_.Left = width_ - 1;
      wrapPending_ = true;
    }
  }
  FollowCursor();
}

void ScreenModel::NewLine() {
  AdvanceRow();
  FollowCursor();
}

void ScreenModel::Backspace() {
  if (wrapPending_) {
    wrapPending_ = false;
  } else if (cursor_.Left > 0) {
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
  wrapPending_ = false;
  windowTop_ = 0;
  ++repaintGeneration_;
}

void ScreenModel::SetCursor(int left, int top) {
  if (left < 0 || left >= width_ || top < 0 || top >= bufferHeight_) {
    throw ConsoleError("The cursor position " + std::to_string(left) + "," + std::to_string(top) +
                       " is outside the screen buffer.");
  }
  cursor_ = {left, top};
  wrapPending_ = false;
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
  CopyCharacters(RowForWrite(row, n).Chars(), text.substr(0, static_cast<std::size_t>(n)));
  return n;
}

int ScreenModel::WriteRowAttributes(int row, std::span<const std::uint16_t> attributes, int limit) {
  CheckRow(row);
  int n = std::min(static_cast<int>(attributes.size()), width_);
  if (limit >= 0) n = std::min(n, limit);
  if (n == 0) return 0;
  SetAttributes(RowForWrite(row, n).Attributes(), static_cast<std::size_t>(n),
                [attributes](std::size_t i) { return static_cast<std::uint8_t>(attributes[i] & 0xFF); });
  return n;
}

void ScreenModel::Resize(int width, int windowHeight) {
  width_ = std::max(1, width);
  blankRow_.assign(static_cast<std::size_t>(width_), Cell{});
  windowHeight_ = std::max(1, windowHeight);
  bufferHeight_ = std::max(configuredBufferHeight_, windowHeight_);
  cursor_.Left = std::min(cursor_.Left, width_ - 1);
  wrapPending_ = false;
  windowTop_ = std::clamp(windowTop_, 0, bufferHeight_ - windowHeight_);
  FollowCursor();
  ++repaintGeneration_;
}

Cell ScreenModel::At(int left, int row) const {
  if (row < 0 || row >= static_cast<int>(rows_.size()) || left < 0 || left >= width_) return Cell{};
  const Row& cells = rows_[static_cast<std::size_t>(row)];
  const auto column = static_cast<std::size_t>(left);
  return column < cells.Length() ? Cell{cells.Chars()[column], cells.Attributes()[column]} : Cell{};
}

void ScreenModel::ReadRow(int row, CellRow& out) const {
  // A row read at a greater width leaves its last cells behind in memory the
  // buffer keeps: zeroed first.
  if (out.size() > blankRow_.size())
    Cleanse(out.data() + blankRow_.size(), (out.size() - blankRow_.size()) * sizeof(Cell));
  out.assign(blankRow_.begin(), blankRow_.end());  // copied whole rather than made cell by cell
  if (row >= 0 && row < static_cast<int>(rows_.size())) {
    // Eight cells at a time, each made as the 32-bit word it is, which the
    // compiler interleaves with vector instructions: the terminal renderer
    // reads every row of the window on each of its passes.
    const Row& cells = rows_[static_cast<std::size_t>(row)];
    const std::size_t count = std::min(cells.Length(), out.size());
    const char16_t* chars = cells.Chars();
    const std::uint8_t* attributes = cells.Attributes();
    std::size_t i = 0;
    Cell* to = out.data();
    for (; i + kStep <= count; i += kStep) {
      // Read into blocks of their own first: `to` might alias the row.
      char16_t stepChars[kStep];
      std::uint8_t stepAttributes[kStep];
      std::memcpy(stepChars, chars + i, sizeof stepChars);
      std::memcpy(stepAttributes, attributes + i, sizeof stepAttributes);
      for (std::size_t k = 0; k < kStep; ++k) {
        const std::uint32_t word =
            std::uint32_t{stepChars[k]} << kCharShift | std::uint32_t{stepAttributes[k]} << kAttributeShift;
        std::memcpy(static_cast<void*>(to + i + k), &word, sizeof word);
      }
    }
    for (; i < count; ++i) out[i] = Cell{chars[i], attributes[i]};
  }
}

CellRow ScreenModel::RowCells(int row) const {
  CellRow out;
  ReadRow(row, out);
  return out;
}

std::u16string ScreenModel::RowText(int row) const {
  std::u16string text;
  for (const Cell& cell : RowCells(row)) text.push_back(cell.Char);
  return text;
}

}  // namespace Vorlane
