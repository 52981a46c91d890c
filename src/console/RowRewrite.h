#pragma once
// Rewriting one row of the screen buffer in place while the rest of the
// screen stays. Rows are absolute buffer rows, recorded from the cursor
// position when the row was first drawn. A rewritten row always receives
// exactly SafeRowWidth() - 1 cells from column 0, the window's real width
// even below the 20 columns the layouts assume; its last column is never
// written, so the console never wraps or scrolls because of it and no other
// row is touched.
#include <cstdint>
#include <string_view>

#include "platform/Console.h"

namespace Program {

// Writes `line` (already of the width to write) and its colour, on a black
// background, straight into the buffer at column 0 of `row`, moving neither
// cursor nor window and leaving the current colour alone. True only when
// every character and every attribute was written; never raises.
bool TryWriteConsoleBufferLine(std::int32_t row, std::u16string_view line, Vorlane::ConsoleColor colour);

// Rewrites the row through the cursor: moves there, writes the text cut or
// space-filled to width - 1 in the colour, and puts the cursor back (clamped
// into the buffer) even when the write failed. A failure of the write itself
// reaches the caller after the cursor is back; a failure to put the cursor
// back is ignored.
void RewriteLine(std::int32_t row, std::u16string_view text, Vorlane::ConsoleColor colour);

// Rewrites the row without moving the window: the direct buffer write first
// (rows 0..32767); failing that, through the cursor, but only while the row
// is inside the window, after which the window's top row is put back. A row
// that can be drawn neither way is skipped this time; never raises a
// console failure.
void RewriteLineWithoutMovingViewport(std::int32_t row, std::u16string_view text, Vorlane::ConsoleColor colour);

}  // namespace Program
