#include "screens/TotpScreenRepaint.h"

#include <algorithm>
#include <limits>
#include <string>

#include "console/RowRewrite.h"
#include "console/SafeConsole.h"
#include "screens/TotpLineBuilder.h"
#include "vault/AppState.h"

namespace Program {
namespace {

constexpr std::int32_t kBeepWhenSecondsLeft = 5;
constexpr std::int32_t kBeepFrequencyHz = 880;
constexpr std::int32_t kBeepDurationMs = 80;

// A half-open run of entry indices. Plain, rather than a ranges view, so the
// clang that builds the fuzz targets compiles it against this standard library.
struct EntryRun {
  std::size_t first;
  std::size_t end;
};

// The entries whose rows lie in the band, found by bisection: a pass over a
// window of a long list does not walk the whole list.
EntryRun EntriesOnRows(std::span<const std::int32_t> rows, PaintedRows band) {
  const auto first = std::lower_bound(rows.begin(), rows.end(), band.first);
  const auto end = std::lower_bound(first, rows.end(), band.end);
  return {static_cast<std::size_t>(first - rows.begin()), static_cast<std::size_t>(end - rows.begin())};
}

// Whether entry i shows its code: all do unless codes are hidden, and then
// only the revealed one.
bool IsShown(std::size_t i, std::optional<std::int32_t> revealChoice) {
  return !s_hideCodes || revealChoice == static_cast<std::int32_t>(i);
}

// The seconds left at one time for one period after another. Most vaults
// use one period throughout, so the beep's walk over the whole list divides
// once instead of once an entry.
struct RemainingAt {
  std::int64_t unixSeconds;
  std::int32_t period = 0;
  std::int32_t seconds = 0;

  std::int32_t For(std::int32_t periodSeconds) {
    if (periodSeconds != period) {
      period = periodSeconds;
      seconds = RemainingSeconds(unixSeconds, periodSeconds);
    }
    return seconds;
  }
};

}  // namespace

std::int32_t RemainingSeconds(std::int64_t unixSeconds, std::int32_t periodSeconds) {
  return static_cast<std::int32_t>(periodSeconds - unixSeconds % periodSeconds);
}

PaintedRows RowsAroundWindow() {
  const std::int64_t height = SafeWindowHeight();
  const std::int64_t top = SafeWindowTop();
  const auto clamp = [](std::int64_t row) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(row, 0, std::numeric_limits<std::int32_t>::max()));
  };
  return PaintedRows{clamp(top - height), clamp(top + 2 * height)};
}

void RepaintTotpRows(std::span<const std::int32_t> rows, std::int64_t unixSeconds,
                     std::optional<std::int32_t> revealChoice, PaintedRows band, std::optional<PaintedRows> previous) {
  const TotpLineFields fields = CurrentLineFields();
  // The row table is rebuilt with every full redraw and the entries change
  // only in flows that end in one, so both have the same length; should they
  // ever not, the extra rows or entries are left alone rather than misread.
  rows = rows.first(std::min(rows.size(), s_entries.size()));
  if (previous) {
    const EntryRun gone = EntriesOnRows(rows, *previous);
    for (std::size_t i = gone.first; i < gone.end; ++i) {
      if (rows[i] < band.first || rows[i] >= band.end)
        RewriteLineWithoutMovingViewport(rows[i], u"", Vorlane::ConsoleColor::Gray);
    }
  }
  // One buffer for every row of the pass: a window of rows must cost little
  // more than their codes.
  std::u16string line;
  line.reserve(256);
  // Each row is cut or filled to the width a rewrite writes, so the rewrite
  // takes it as it is instead of fitting a copy.
  const auto cells = static_cast<std::size_t>(std::max(0, SafeRowWidth() - 1));
  std::u16string code;
  const EntryRun shown = EntriesOnRows(rows, band);
  for (std::size_t i = shown.first; i < shown.end; ++i) {
    const TotpEntry& entry = s_entries[i];
    const bool showsCode = IsShown(i, revealChoice);
    if (showsCode) {
      code = entry.Code(unixSeconds);
    } else {
      code.assign(static_cast<std::size_t>(std::max(entry.Digits(), 0)), u'*');
    }
    line.clear();
    AppendTotpDisplayLine(line, static_cast<std::int32_t>(i), entry, code,
                          RemainingSeconds(unixSeconds, entry.PeriodSeconds()), fields, cells);
    line.resize(cells, u' ');
    RewriteLineWithoutMovingViewport(rows[i], line,
                                     showsCode ? Vorlane::ConsoleColor::White : Vorlane::ConsoleColor::DarkGray);
  }
}

void SoundExpirationBeepIfDue(std::int64_t unixSeconds, std::optional<std::int64_t>& lastBeepSecond) {
  if (!s_expirationSound || s_entries.empty() || lastBeepSecond == unixSeconds) return;
  RemainingAt remaining{unixSeconds};
  for (const TotpEntry& entry : s_entries) {
    if (remaining.For(entry.PeriodSeconds()) <= kBeepWhenSecondsLeft) {
      BeepSafe(kBeepFrequencyHz, kBeepDurationMs);
      lastBeepSecond = unixSeconds;
      return;
    }
  }
}

}  // namespace Program
