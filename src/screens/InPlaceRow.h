#pragma once
// The single-row redraw that the list screens share: a row recorded when the
// screen was drawn is blanked and the cursor left at its column 0, ready for
// the row to be written anew.
#include <cstdint>

namespace Program {

// The cursor's buffer row, or -1 when the console cannot tell.
std::int32_t CursorRowOrUnknown();

// Moves to column 0 of `row`, writes width - 1 spaces and moves back there.
// Console failures are ignored; when the row is unknown (negative) or the
// cursor cannot be moved there, nothing is blanked and whatever follows is
// drawn where the cursor is.
void BlankRowForRedraw(std::int32_t row, std::int32_t width);

// A list drawn whole ends with the window on its footer, which in a short
// window leaves the selected row above it. This brings that row into view
// (at the window's top, the cursor at its column 0) when it is out of it;
// a row in view, or an unknown one, is left as it is. Console failures are
// ignored.
void KeepRowInView(std::int32_t row);

}  // namespace Program
