#pragma once
// The lines of the settings and TOTP-line layout screens. Each writes at the
// cursor, ends its line and resets the colours. To redraw one item in place,
// a screen blanks the item's row, moves to its column 0 and calls
// WriteProfessionalSettingsItem again.
#include <string_view>

namespace Program {

// A blank line, then "  TITLE" in Gray and "  " plus max(4, 22 - length)
// hyphens in DarkGray.
void WriteSettingsSection(std::u16string_view title);

// Marker ("  > " selected, else "    ") and the label padded to 34 columns
// in White (selected), Red (dangerous) or Gray, then the badge for `value`:
// "ON", "OFF", "OPEN" or "ACTION" (exact case); an empty value has no badge.
void WriteProfessionalSettingsItem(std::u16string_view label, std::u16string_view value, bool selected,
                                   bool dangerous);

// A 60-column DarkGray rule, the three key hints (keys in Gray, actions in
// DarkGray), and the rule again.
void WriteSettingsFooter(std::u16string_view action1, std::u16string_view keys1, std::u16string_view action2,
                         std::u16string_view keys2, std::u16string_view action3, std::u16string_view keys3);

}  // namespace Program
