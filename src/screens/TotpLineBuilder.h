#pragma once
// The text of one entry's row on the TOTP screen. Pure: the screen passes
// the code, the seconds left, the vault's TOTP-line field flags and the
// cells the row is shown in, and writes the result itself (cut to those
// cells there). Widths count UTF-16 code units.
#include <cstdint>
#include <string>
#include <string_view>

#include "totp/TotpEntry.h"
#include "vault/Settings.h"

namespace Program {

// A text of at most `width` units becomes exactly `width` wide: a longer one
// keeps its first width - 1 units and ends in "…", a shorter one is padded
// with spaces on the right.
std::u16string FitText(std::u16string_view text, std::size_t width);

// The row's cells when no window limits it.
inline constexpr std::size_t kUnlimitedRow = static_cast<std::size_t>(-1);

// "  " + number (index + 1, right-aligned in 2) + ". " + name fitted to 24 +
// "  " + code (not fitted), then the enabled segments: issuer (16), account
// (22), countdown "[ns]", progress bar, note (24). A blank issuer, account or
// note shows "empty".
//
// A code is never shown as a shorter number. When the row's `cells` are too
// few for the code to end within them, the name gives way first (fitted to
// what is left, down to nothing); when even then the code does not fit, it
// is cut like a name, ending in "…" on the row's last cell.
std::u16string BuildTotpDisplayLine(std::int32_t index, const TotpEntry& entry, std::u16string_view code,
                                    std::int32_t remainingSeconds, const TotpLineFields& fields,
                                    std::size_t cells = kUnlimitedRow);

// The same text appended to `line`: the TOTP screen builds every row of a
// repaint in one reused buffer instead of a string of its own per row.
void AppendTotpDisplayLine(std::u16string& line, std::int32_t index, const TotpEntry& entry, std::u16string_view code,
                           std::int32_t remainingSeconds, const TotpLineFields& fields,
                           std::size_t cells = kUnlimitedRow);

// "[" + 30 cells + "]": the share of the period left, rounded half to even,
// as filled cells (U+25A0) followed by empty ones (U+00B7).
std::u16string BuildProgressBar(std::int32_t remainingSeconds, std::int32_t periodSeconds);

}  // namespace Program
