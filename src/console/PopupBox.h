#pragma once
// Internal to the popups: the box geometry and the routines that draw the
// frame and one framed row. Not for screens.
#include <cstdint>
#include <string_view>

#include "platform/Console.h"

namespace Program::PopupDetail {

class PopupBox {
 public:
  // Width held to minWidth..maxWidth, centred in the window for
  // `centringHeight` rows; `rowsDrawn` counts both borders.
  PopupBox(std::int32_t minWidth, std::int32_t maxWidth, std::int32_t centringHeight, std::int32_t rowsDrawn);

  std::int32_t Width() const { return width_; }
  std::int32_t Inner() const { return width_ - 4; }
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

 private:
  std::int32_t width_;
  std::int32_t left_ = 0;
  std::int32_t top_ = 0;
  std::int32_t rowsDrawn_;
};

}  // namespace Program::PopupDetail
