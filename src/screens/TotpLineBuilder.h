#pragma once
// The text of one entry's row on the TOTP screen. Pure: the screen passes
// the code, the seconds left and the vault's TOTP-line field flags, and
// writes the result itself (cut to the window there, not here). Widths count
// UTF-16 code units.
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

// "  " + number (index + 1, right-aligned in 2) + ". " + name fitted to 24 +
// "  " + code (not fitted), then the enabled segments: issuer (16), account
// (22), countdown "[ns]", progress bar, note (24). A blank issuer, account or
// note shows "empty".
std::u16string BuildTotpDisplayLine(std::int32_t index, const TotpEntry& entry, std::u16string_view code,
                                    std::int32_t remainingSeconds, const TotpLineFields& fields);

// The same text appended to `line`: the TOTP screen builds every row of a
// repaint in one reused buffer instead of a string of its own per row.
void AppendTotpDisplayLine(std::u16string& line, std::int32_t index, const TotpEntry& entry, std::u16string_view code,
                           std::int32_t remainingSeconds, const TotpLineFields& fields);

// "[" + 30 cells + "]": the share of the period left, rounded half to even,
// as filled cells (U+25A0) followed by empty ones (U+00B7).
std::u16string BuildProgressBar(std::int32_t remainingSeconds, std::int32_t periodSeconds);

}  // namespace Program
