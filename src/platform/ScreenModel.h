#pragma once
// The emulated console screen: a buffer of UTF-16 cells taller than the
// window, a cursor, a current colour and a window that follows the cursor.
// Both consoles keep one of these as the single source of truth; the real
// terminal only ever shows a copy of it.
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Console.h"
#include "platform/SecureBuffer.h"

namespace Vorlane {

// A cell attribute is the console's: foreground colour in the low four bits,
// background colour in the next four.
constexpr std::uint16_t kDefaultAttribute = 0x07;  // Gray on Black

inline std::uint16_t MakeAttribute(ConsoleColor foreground, ConsoleColor background = ConsoleColor::Black) {
  return static_cast<std::uint16_t>((static_cast<int>(foreground) & 15) | ((static_cast<int>(background) & 15) << 4));
}
inline ConsoleColor ForegroundOf(std::uint16_t attribute) { return static_cast<ConsoleColor>(attribute & 15); }
inline ConsoleColor BackgroundOf(std::uint16_t attribute) { return static_cast<ConsoleColor>((attribute >> 4) & 15); }

struct Cell {
  char16_t Char = u' ';
  std::uint16_t Attribute = kDefaultAttribute;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// A row of cells as it is read out of the model. What the screen shows may
// be a secret being typed (a Base32 key is echoed as it is typed), so every
// copy of a row, like the model's own rows, is zeroed when its memory is
// given back.
using CellRow = std::vector<Cell, WipingAllocator<Cell>>;

// Text from outside (names read from files, paths, error messages) may hold
// control characters; they are stored as visible stand-ins so that no byte of
// such text can act on the terminal. C0 controls and DEL become their Control
// Pictures (U+2400-U+2421), C1 controls become U+FFFD. So do the bidirectional
// controls: a terminal that reorders text would otherwise draw the rest of the
// row, code digits included, in an order of the text's choosing.
//
// The bidirectional controls lie in one span of the BMP: U+061C, U+200E,
// U+200F, U+202A-U+202E and U+2066-U+2069. The exact rule below and the
// coarse one rows are screened with first share these bounds.
inline constexpr char16_t kFirstBidiControl = 0x061C;
inline constexpr char16_t kLastBidiControl = 0x2069;

// Inline and without a branch per range: the screen model tests every row
// it is given, and the live screen gives it whole rows every second.
constexpr bool NeedsVisibleSubstitute(char16_t c) {
  // Each range is one unsigned 16-bit difference.
  const auto below = [c](unsigned from, unsigned count) -> unsigned {
    return static_cast<std::uint16_t>(c - from) < count;
  };
  return ((c < 0x20u) | below(0x7F, 0x21) | (c == kFirstBidiControl) | below(0x200E, 2) | below(0x202A, 5) |
          below(0x2066, kLastBidiControl - 0x2066 + 1)) != 0;
}

// The coarse screen: true for every unit NeedsVisibleSubstitute is true for,
// and for a few others, as it takes the whole span of the bidirectional
// controls (ellipses and other punctuation among it) in half the
// instructions. A text it passes needs no stand-in at all.
constexpr bool MayNeedVisibleSubstitute(char16_t c) {
  return (c < 0x20u) | (static_cast<std::uint16_t>(c - 0x7Fu) < 0x21u) |
         (static_cast<std::uint16_t>(c - kFirstBidiControl) <= kLastBidiControl - kFirstBidiControl);
}

constexpr char16_t VisibleSubstitute(char16_t c) {
  if (!NeedsVisibleSubstitute(c)) return c;
  if (c < 0x20) return static_cast<char16_t>(0x2400 + c);
  if (c == 0x7F) return char16_t(0x2421);
  return char16_t(0xFFFD);  // C1 controls and the bidirectional ones
}

class ScreenModel {
 public:
  // Tall enough that a list at the data model's limit (100000 entries, one row
  // each) plus a screen of header and menu never shifts the buffer.
  static constexpr int kDefaultBufferHeight = 102400;

  ScreenModel(int width, int windowHeight, int bufferHeight = kDefaultBufferHeight);

  int Width() const { return width_; }
  int WindowHeight() const { return windowHeight_; }
  int WindowTop() const { return windowTop_; }
  int BufferHeight() const { return bufferHeight_; }
  CursorPosition Cursor() const { return cursor_; }
  bool CursorVisible() const { return cursorVisible_; }
  ConsoleColor Foreground() const { return ForegroundOf(attribute_); }
  std::uint16_t CurrentAttribute() const { return attribute_; }

  // Writes at the cursor. A character in the last column leaves the cursor
  // there, as a terminal does, and the next character written goes to the
  // start of the next row (a new line or a cursor move instead forgets the
  // wrap): a row exactly as wide as the window stays on its row. Past the
  // last buffer row the buffer shifts up.
  void Write(std::u16string_view text);
  void NewLine();
  // One cell back; with a wrap pending, the cursor stays on the last
  // column, over the character written there.
  void Backspace();
  // Whether the last character went into the last column and the next one
  // goes to the next row.
  bool WrapPending() const { return wrapPending_; }

  void SetForeground(ConsoleColor color);
  void ResetColor();
  void Clear();

  // Both throw ConsoleError outside the buffer.
  void SetCursor(int left, int top);
  void SetWindowTop(int top);
  void SetCursorVisible(bool visible) { cursorVisible_ = visible; }

  // Direct writes at column 0 of `row`, cut at the row's end; move neither
  // cursor nor window. `limit` caps the number of cells written. Throw
  // ConsoleError for a row outside the buffer.
  int WriteRowCharacters(int row, std::u16string_view text, int limit = -1);
  int WriteRowAttributes(int row, std::span<const std::uint16_t> attributes, int limit = -1);

  // New size: rows keep their content (no reflow), the cursor's column is
  // clamped, its row never changes, a pending wrap is forgotten, and the
  // window moves to show it.
  void Resize(int width, int windowHeight);

  Cell At(int left, int row) const;
  // The row's `Width()` cells, into `out` (whose memory is reused).
  void ReadRow(int row, CellRow& out) const;
  CellRow RowCells(int row) const;
  std::u16string RowText(int row) const;
  // Rows that hold anything: the last written row + 1 (0 when none).
  int UsedRows() const { return static_cast<int>(rows_.size()); }

  // Bumped by Clear and Resize: the terminal then repaints everything.
  std::uint64_t RepaintGeneration() const { return repaintGeneration_; }

 private:
  // A row's cells in one allocation: its characters, then their attributes
  // a byte each (an attribute is two four-bit colours). A row write copies
  // the characters whole and fills the attributes in one stretch of memory,
  // which matters for a list of 100000 rows repainted every second. The
  // allocation is zeroed when it is given back: when the row grows, is
  // scrolled off the buffer or cleared.
  class Row {
   public:
    std::size_t Length() const { return length_; }
    char16_t* Chars() { return units_.data(); }
    const char16_t* Chars() const { return units_.data(); }
    std::uint8_t* Attributes() { return reinterpret_cast<std::uint8_t*>(units_.data() + length_); }
    const std::uint8_t* Attributes() const { return reinterpret_cast<const std::uint8_t*>(units_.data() + length_); }
    // Longer, the new cells blank; never shorter.
    void Grow(std::size_t length);

   private:
    std::vector<char16_t, WipingAllocator<char16_t>> units_;
    std::size_t length_ = 0;
  };

  Row& RowForWrite(int row, int minLength);
  void AdvanceRow();
  void FollowCursor();
  // Inline, its failure out of line: every row write checks its row.
  void CheckRow(int row) const {
    if (row < 0 || row >= bufferHeight_) FailRow(row);
  }
  [[noreturn]] static void FailRow(int row);

  int width_;
  int windowHeight_;
  int configuredBufferHeight_;
  int bufferHeight_;
  int windowTop_ = 0;
  CursorPosition cursor_{};
  bool wrapPending_ = false;
  bool cursorVisible_ = true;
  std::uint16_t attribute_ = kDefaultAttribute;
  // Rows are allocated on demand; a short or missing row reads as blanks.
  std::deque<Row> rows_;
  std::uint64_t repaintGeneration_ = 0;
  CellRow blankRow_;  // Width() blank cells, the start of every row read
};

}  // namespace Vorlane
