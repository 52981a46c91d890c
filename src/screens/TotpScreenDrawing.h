#pragma once
// The full drawing of the TOTP screen: header, one reserved row per entry
// and the key menu. The entry rows are left blank; the screen's first
// repaint after the drawing fills them.
#include <cstdint>
#include <vector>

namespace Program {

// Clears the console and draws the screen for the current application state.
// Returns the buffer row reserved for each entry of s_entries, in order. The
// cursor is left at the start of the row below the last line, where the
// reveal prompt asks. Console failures reach the caller.
std::vector<std::int32_t> DrawTotpScreen();

}  // namespace Program
