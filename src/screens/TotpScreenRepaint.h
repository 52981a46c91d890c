#pragma once
// The once-a-second work of the TOTP screen: rewriting every entry's row in
// place with its current code, and the expiration beep. Kept apart from the
// screen's loop so that its cost can be measured on its own.
#include <cstdint>
#include <optional>
#include <span>

namespace Program {

// Whole seconds left in the period at `unixSeconds`: 1..period, the full
// period at the first second of one.
std::int32_t RemainingSeconds(std::int64_t unixSeconds, std::int32_t periodSeconds);

// Rewrites row rows[i] with entry i of s_entries as it is at `unixSeconds`:
// the live code in White when codes are shown (or i is the revealed entry),
// one asterisk per digit in DarkGray otherwise. Every row is rewritten,
// changed or not; a row the console cannot take is skipped.
void RepaintTotpRows(std::span<const std::int32_t> rows, std::int64_t unixSeconds,
                     std::optional<std::int32_t> revealChoice);

// With the expiration sound on, beeps once (880 Hz, 80 ms) when some entry
// has 5 seconds or fewer left and no beep has sounded in this second yet
// (`lastBeepSecond`, nullopt when none has; a beep sets it to `unixSeconds`).
void SoundExpirationBeepIfDue(std::int64_t unixSeconds, std::optional<std::int64_t>& lastBeepSecond);

}  // namespace Program
