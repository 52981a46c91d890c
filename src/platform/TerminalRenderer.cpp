#include "platform/TerminalRenderer.h"

#include <utf8proc.h>

#include <algorithm>

#include "platform/TypedText.h"
#include "platform/Utf8.h"

namespace Vorlane {
namespace {

int AnsiColor(int consoleColor) { return ((consoleColor & 1) << 2) | (consoleColor & 2) | ((consoleColor & 4) >> 2); }

// Columns a character takes on the terminal.
int DisplayWidth(char32_t cp) {
  if (cp >= 0x20 && cp < 0x7F) return 1;
  return utf8proc_charwidth(static_cast<utf8proc_int32_t>(cp));
}

// A row whose characters are not all one cell wide cannot be patched cell by
// cell: the terminal's columns no longer match the buffer's.
bool NeedsWholeRow(const CellRow& cells) {
  for (const Cell& cell : cells) {
    char16_t c = cell.Char;
    if (c < 0x7F) continue;
    if ((c >= 0xD800 && c <= 0xDFFF) || DisplayWidth(c) != 1) return true;
  }
  return false;
}

}  // namespace

std::string AttributeSgr(std::uint16_t attribute) {
  int fg = attribute & 15;
  int bg = (attribute >> 4) & 15;
  return std::to_string(((fg & 8) ? 90 : 30) + AnsiColor(fg)) + ";" + std::to_string(((bg & 8) ? 100 : 40) + AnsiColor(bg));
}

const char* TerminalRenderer::EnterSequence() { return "\x1b[?1049h\x1b[?7l\x1b>\x1b[0m"; }
const char* TerminalRenderer::LeaveSequence() { return "\x1b[0m\x1b[?25h\x1b[?7h\x1b[?1049l"; }

struct TerminalRenderer::Writer {
  TerminalRenderer& self;
  WipingString bytes;

  void MoveTo(int row, int column) {
    if (self.cursorRow_ == row && self.cursorColumn_ == column) return;
    bytes += "\x1b[" + std::to_string(row + 1);
    if (column > 0) bytes += ";" + std::to_string(column + 1);
    bytes += 'H';
    self.cursorRow_ = row;
    self.cursorColumn_ = column;
  }

  void Pen(std::uint16_t attribute) {
    if (self.attribute_ == attribute) return;
    bytes += self.attribute_ < 0 ? "\x1b[0;" : "\x1b[";
    bytes += AttributeSgr(attribute) + "m";
    self.attribute_ = attribute;
  }

  // One character of `width` columns; the cursor's column follows it until
  // the last column, where terminals differ on where it stays.
  void Put(char32_t cp, std::uint16_t attribute, int width) {
    Pen(attribute);
    if (cp <= 0xFFFF) cp = VisibleSubstitute(static_cast<char16_t>(cp));
    AppendUtf8Scalar(bytes, cp);
    if (self.cursorColumn_ >= 0) self.cursorColumn_ += width;
    if (self.cursorColumn_ >= self.width_) self.cursorRow_ = self.cursorColumn_ = -1;
  }
};

void TerminalRenderer::PaintRun(Writer& out, int row, const CellRow& cells, int from, int to) {
  out.MoveTo(row, from);
  for (int i = from; i < to; ++i) out.Put(cells[static_cast<std::size_t>(i)].Char, cells[static_cast<std::size_t>(i)].Attribute, 1);
}

void TerminalRenderer::PaintRow(Writer& out, int row, const CellRow& cells) {
  if (!NeedsWholeRow(cells)) {
    PaintRun(out, row, cells, 0, width_);
    return;
  }
  // Clipped to the window: a character that would cross the right edge and
  // everything after it are left out; the rest of the row is blanked.
  out.MoveTo(row, 0);
  int column = 0;
  std::size_t i = 0;
  while (i < cells.size()) {
    char16_t c = cells[i].Char;
    std::uint16_t attribute = cells[i].Attribute;
    char32_t cp = c;
    std::size_t units = 1;
    if (IsHighSurrogate(c) && i + 1 < cells.size() && IsLowSurrogate(cells[i + 1].Char)) {
      cp = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (cells[i + 1].Char - 0xDC00);
      units = 2;
    } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
      cp = 0xFFFD;
    }
    int width = std::max(0, DisplayWidth(cp));
    // A mark that starts the row has nothing of its own row to sit on, and
    // a terminal would put it on the last cell of the row above, where no
    // repaint of this row takes it back (a Backspace over it would blank
    // this row and leave the mark in view). It gets a space of its own, as
    // its own cell in the buffer is.
    const bool bare = width == 0 && column == 0;
    if (column + width > width_) break;
    if (bare) {
      out.Put(u' ', attribute, 1);
      ++column;
    }
    out.Put(cp, attribute, width);
    column += width;
    i += units;
  }
  for (; column < width_; ++column) out.Put(u' ', kDefaultAttribute, 1);
  cursorRow_ = cursorColumn_ = -1;
}

WipingString TerminalRenderer::Render(const ScreenModel& model) {
  Writer out{*this, {}};
  const bool full = !valid_ || model.Width() != width_ || model.WindowHeight() != height_ ||
                    model.WindowTop() != windowTop_ || model.RepaintGeneration() != generation_;
  if (full) {
    width_ = model.Width();
    height_ = model.WindowHeight();
    windowTop_ = model.WindowTop();
    generation_ = model.RepaintGeneration();
    // Every row is painted, so what was shown is not compared with: it is
    // zeroed, and the rows keep their memory for the rows read next.
    shown_.resize(static_cast<std::size_t>(height_));
    for (CellRow& shown : shown_) {
      Cleanse(shown.data(), shown.size() * sizeof(Cell));
      shown.clear();
    }
    // Room for a frame as large as the last whole one: a string grown step
    // by step would give back (and wipe) a block at each step.
    out.bytes.reserve(fullFrameBytes_);
    shownWhole_.assign(static_cast<std::size_t>(height_), false);
    cursorRow_ = cursorColumn_ = attribute_ = cursorVisible_ = -1;
    valid_ = true;
  }
  for (int row = 0; row < height_; ++row) {
    auto& shown = shown_[static_cast<std::size_t>(row)];
    // Read into a buffer kept from pass to pass, which then trades places
    // with the row shown: no row is allocated once the window is painted.
    CellRow& cells = read_;
    model.ReadRow(windowTop_ + row, cells);
    if (!full && cells == shown) continue;
    const bool whole = NeedsWholeRow(cells);
    if (full || whole || shownWhole_[static_cast<std::size_t>(row)]) {
      PaintRow(out, row, cells);
    } else {
      // Changed runs; short gaps of unchanged cells are sent again rather
      // than jumped over, as a cursor move costs more than a few cells.
      constexpr int kMaxGap = 4;
      int i = 0;
      while (i < width_) {
        if (cells[static_cast<std::size_t>(i)] == shown[static_cast<std::size_t>(i)]) {
          ++i;
          continue;
        }
        int end = i + 1;
        int gap = 0;
        for (int j = end; j < width_ && gap <= kMaxGap; ++j) {
          if (cells[static_cast<std::size_t>(j)] == shown[static_cast<std::size_t>(j)]) {
            ++gap;
          } else {
            end = j + 1;
            gap = 0;
          }
        }
        PaintRun(out, row, cells, i, end);
        i = end;
      }
    }
    shownWhole_[static_cast<std::size_t>(row)] = whole;
    shown.swap(cells);
  }

  if (full) fullFrameBytes_ = out.bytes.size();

  CursorPosition cursor = model.Cursor();
  const int cursorRow = cursor.Top - windowTop_;
  const bool inWindow = cursorRow >= 0 && cursorRow < height_;
  const bool visible = model.CursorVisible() && inWindow;
  if (visible) out.MoveTo(cursorRow, cursor.Left);
  if (cursorVisible_ != static_cast<int>(visible)) {
    out.bytes += visible ? "\x1b[?25h" : "\x1b[?25l";
    cursorVisible_ = visible;
  }
  return std::move(out.bytes);
}

}  // namespace Vorlane
