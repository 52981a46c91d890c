#pragma once
// Internal to the popups and the keyfile dialogs: the box geometry and the
// routines that draw the frame and one framed row. Not for screens.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/Console.h"

namespace Program::PopupDetail {

class PopupBox {
 public:
  // Width held to minWidth..maxWidth, centred in the window for
  // `centringHeight` rows; `rowsDrawn` counts both borders.
  PopupBox(std::int32_t minWidth, std::int32_t maxWidth, std::int32_t centringHeight, std::int32_t rowsDrawn);

  // A box drawn where another one stands: its left column, top row, width
  // and inner width (held to 0 at least) are given.
  static PopupBox At(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t inner,
                     std::int32_t rowsDrawn);

  std::int32_t Width() const { return width_; }
  std::int32_t Inner() const { return inner_; }
  std::int32_t Left() const { return left_; }
  std::int32_t Top() const { return top_; }

  // "┌──…──┐" on the top row and "└──…──┘" on the last row.
  void DrawTop() const;
  void DrawBottom() const;
  // Row `offset` from the top: "│ " text cut or filled to Inner() " │"; the
  // text in `colour`, the frame in DarkGray. Colours are reset afterwards.
  void Line(std::int32_t offset, std::u16string_view text, Vorlane::ConsoleColor colour) const;
  void EmptyLine(std::int32_t offset) const;
  std::int32_t LastRow() const { return rowsDrawn_ - 1; }
  // Column and row of the inside of row `offset`.
  std::int32_t FieldLeft() const { return left_ + 2; }
  std::int32_t RowTop(std::int32_t offset) const { return top_ + offset; }
  // How many cells of the field lie in the window short of its last column
  // (at most Inner()), for the window's width now: a field never writes
  // past the window's edge onto the row below.
  std::int32_t FieldCellsInWindow() const;
  // The cursor `cells` columns right of the field's start on row `offset`,
  // held to the window's last column.
  void PlaceInField(std::int32_t offset, std::int32_t cells) const;
  // Blanks the field of row `offset` (its cells in the window) and leaves
  // the cursor at its start in White, ready for an echoed line; with the
  // line typed so far shown as the line editor shows it in EchoRoom(), and
  // the cursor after it.
  void OpenField(std::int32_t offset, std::u16string_view typed = {}) const;
  // How many typed units a field's echo shows: from the field's start, over
  // the right frame when the line outgrows the field, up to one short of the
  // window's last column, where the cursor then waits.
  std::size_t EchoRoom() const;

 private:
  PopupBox() = default;

  std::int32_t width_ = 0;
  std::int32_t inner_ = 0;
  std::int32_t left_ = 0;
  std::int32_t top_ = 0;
  std::int32_t rowsDrawn_ = 0;
};

}  // namespace Program::PopupDetail
