#pragma once
// The frame every full screen shares: the header, numbered menu rows and the
// horizontal rule. All of them write at the cursor, end their line and leave
// the console's colours reset. Console failures reach the caller.
#include <string_view>

#include "platform/Console.h"

namespace Program {

// A blank line, "VORLANE" centred in White, the subtitle in capitals centred
// in Gray, a blank line. Does not clear the screen.
void DrawHeader(std::u16string_view subtitle);

// One line: the text centred in the window (as wide as SafeConsoleWidth) in
// the colour; text as wide as the window or wider starts at column 0.
void WriteCentered(std::u16string_view text, Vorlane::ConsoleColor colour);

// "  [key]  label", the bracketed key in White.
void WriteMenuItem(std::u16string_view key, std::u16string_view label);

// "  " and a DarkGray rule of U+2500, window width minus 4 held to 20..72
// and never past the window's last column.
void WriteSeparator();

}  // namespace Program
