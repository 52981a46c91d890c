#pragma once
// The once-a-second work of the TOTP screen: rewriting the rows in and near
// the window in place with their current codes, and the expiration beep.
// Kept apart from the screen's loop so that its cost can be measured on its
// own.
#include <cstdint>
#include <optional>
#include <span>

namespace Program {

// Whole seconds left in the period at `unixSeconds`: 1..period, the full
// period at the first second of one.
std::int32_t RemainingSeconds(std::int64_t unixSeconds, std::int32_t periodSeconds);

// The buffer rows [first, end) that a repaint writes: the window's rows and
// one window height above and below them, so that a page up or down shows
// rows painted in the same second. A vault of 100000 entries costs a pass
// no more than one of 20, and the keys never wait behind its rows.
struct PaintedRows {
  std::int32_t first = 0;
  std::int32_t end = 0;
  friend bool operator==(const PaintedRows&, const PaintedRows&) = default;
};

// The band around the console's window as it is now; never raises.
PaintedRows RowsAroundWindow();

// Rewrites row rows[i] with entry i of s_entries as it is at `unixSeconds`
// for every rows[i] inside `band` (the rows were recorded top to bottom):
// the live code in White when codes are shown (or i is the revealed entry),
// one asterisk per digit in DarkGray otherwise; each such row is rewritten,
// changed or not. Rows inside `previous` but not in `band` are blanked, so a
// row outside the band never shows a code of an earlier second. A row the
// console cannot take is skipped.
void RepaintTotpRows(std::span<const std::int32_t> rows, std::int64_t unixSeconds,
                     std::optional<std::int32_t> revealChoice, PaintedRows band,
                     std::optional<PaintedRows> previous = std::nullopt);

// With the expiration sound on, beeps once (880 Hz, 80 ms) when some entry
// has 5 seconds or fewer left and no beep has sounded in this second yet
// (`lastBeepSecond`, nullopt when none has; a beep sets it to `unixSeconds`).
void SoundExpirationBeepIfDue(std::int64_t unixSeconds, std::optional<std::int64_t>& lastBeepSecond);

}  // namespace Program
