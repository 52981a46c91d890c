#pragma once
// Console queries and switches that never raise. Screens use them wherever
// a console that cannot answer must not stop the program: the value falls
// back to a harmless default or the action is skipped.
#include <cstdint>

namespace Program {

// The window's width in columns, at least 20; 80 when it cannot be read.
std::int32_t SafeConsoleWidth();

// The cells one row of the window really holds, at least 1; 80 when the
// width cannot be read. What is written in place within this width never
// runs onto the next row, however narrow the window.
std::int32_t SafeRowWidth();

// The window's height in rows, at least 1; 25 when it cannot be read.
std::int32_t SafeWindowHeight();

// The buffer row shown at the top of the window; 0 when it cannot be read.
std::int32_t SafeWindowTop();

// Whether the buffer row lies inside the window (a window height below 1
// counts as 1); true when the window cannot be read.
bool IsConsoleRowVisible(std::int32_t row);

// Shows or hides the cursor; failures are ignored.
void TrySetCursorVisible(bool visible);

// Beeps; a refused beep rings BEL instead, and a refused BEL is skipped.
void BeepSafe(std::int32_t frequencyHz, std::int32_t durationMs);

}  // namespace Program
