#pragma once
// The frame shared by the two keyfile dialogs: where the box stands and the
// routines that draw its borders and one framed row. Internal to the
// keyfile dialogs.
#include <cstdint>
#include <string_view>

#include "platform/Console.h"

namespace Program::KeyfileDialog {

struct Geometry {
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Width = 0;
  std::int32_t Inner = 0;  // Width - 4: the characters of text in a row
};

// Width SafeConsoleWidth() - 4 held to 62..88, centred in the window for
// `centringHeight` rows (two more than the box draws). Left and Top are 0
// when the window cannot be read. A box that would reach below the
// buffer's last row is lifted to end on it, since the cursor cannot go
// further down.
Geometry ComputeGeometry(std::int32_t centringHeight, std::int32_t rowsDrawn);

// "┌──…──┐" / "└──…──┘" in DarkGray at row `offset` from the top.
void DrawTopBorder(const Geometry& box, std::int32_t offset);
void DrawBottomBorder(const Geometry& box, std::int32_t offset);

// Row `offset` from the top: "│ " the text cut or padded to Inner " │",
// the text in `colour`, the frame in DarkGray; colours reset afterwards.
void WritePopupLine(const Geometry& box, std::int32_t offset, std::u16string_view text,
                    Vorlane::ConsoleColor colour);

// Blanks the inside of row `offset` and leaves the cursor at its start in
// White, ready for an echoed line.
void OpenInputField(const Geometry& box, std::int32_t offset);

}  // namespace Program::KeyfileDialog
