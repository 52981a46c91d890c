#include "screens/TotpScreenRepaint.h"

#include <algorithm>
#include <string>

#include "console/RowRewrite.h"
#include "console/SafeConsole.h"
#include "screens/TotpLineBuilder.h"
#include "totp/Totp.h"
#include "vault/AppState.h"

namespace Program {
namespace {

constexpr std::int32_t kBeepWhenSecondsLeft = 5;
constexpr std::int32_t kBeepFrequencyHz = 880;
constexpr std::int32_t kBeepDurationMs = 80;

}  // namespace

std::int32_t RemainingSeconds(std::int64_t unixSeconds, std::int32_t periodSeconds) {
  return static_cast<std::int32_t>(periodSeconds - unixSeconds % periodSeconds);
}

void RepaintTotpRows(std::span<const std::int32_t> rows, std::int64_t unixSeconds,
                     std::optional<std::int32_t> revealChoice) {
  const TotpLineFields fields = CurrentLineFields();
  // The row table is rebuilt with every full redraw and the entries change
  // only in flows that end in one, so both have the same length; should they
  // ever not, the extra rows or entries are left alone rather than misread.
  const std::size_t count = std::min(rows.size(), s_entries.size());
  // One buffer for every row of the pass: with a large vault the pass must
  // cost little more than the codes themselves.
  std::u16string line;
  line.reserve(256);
  std::u16string code;
  for (std::size_t i = 0; i < count; ++i) {
    const TotpEntry& entry = s_entries[i];
    const auto index = static_cast<std::int32_t>(i);
    const std::int32_t remaining = RemainingSeconds(unixSeconds, entry.PeriodSeconds());
    const bool shown = !s_hideCodes || revealChoice == index;
    if (shown) {
      code = Totp::Generate(entry.SecretBytes()->view(), unixSeconds, entry.Digits(), entry.PeriodSeconds(),
                            entry.Algorithm());
    } else {
      code.assign(static_cast<std::size_t>(std::max(entry.Digits(), 0)), u'*');
    }
    line.clear();
    AppendTotpDisplayLine(line, index, entry, code, remaining, fields);
    RewriteLineWithoutMovingViewport(rows[i], line,
                                     shown ? Vorlane::ConsoleColor::White : Vorlane::ConsoleColor::DarkGray);
  }
}

void SoundExpirationBeepIfDue(std::int64_t unixSeconds, std::optional<std::int64_t>& lastBeepSecond) {
  if (!s_expirationSound || s_entries.empty() || lastBeepSecond == unixSeconds) return;
  for (const TotpEntry& entry : s_entries) {
    if (RemainingSeconds(unixSeconds, entry.PeriodSeconds()) <= kBeepWhenSecondsLeft) {
      BeepSafe(kBeepFrequencyHz, kBeepDurationMs);
      lastBeepSecond = unixSeconds;
      return;
    }
  }
}

}  // namespace Program
