#include "screens/TotpLineBuilder.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/Utf16.h"

namespace Program {
namespace {

constexpr std::size_t kBarCells = 30;
constexpr char16_t kFilledCell = u'\u25A0';
constexpr char16_t kEmptyCell = u'\u00B7';

// The row is written through a pointer into space the line was grown by
// once: the screen builds every visible row every second, and one append
// call per segment cost more than the row's text itself.
class RowWriter {
 public:
  explicit RowWriter(char16_t* out) : out_(out) {}

  void Put(char16_t c) { *out_++ = c; }
  void Put(std::u16string_view text) { out_ = std::copy(text.begin(), text.end(), out_); }
  // Eight units at a time, which the compiler turns into vector stores; the
  // last eight end at the end, overlapping the ones before.
  void Fill(std::size_t count, char16_t c) {
    constexpr std::size_t kStep = 8;
    if (count < kStep) {
      for (std::size_t i = 0; i < count; ++i) out_[i] = c;
    } else {
      for (std::size_t step = 0; step < count; step += kStep) {
        char16_t* const at = out_ + std::min(step, count - kStep);
        for (std::size_t k = 0; k < kStep; ++k) at[k] = c;
      }
    }
    out_ += count;
  }

  void RightAligned(std::int64_t value, std::size_t width) {
    char16_t digits[24];
    std::size_t count = 0;
    const bool negative = value < 0;
    auto magnitude = negative ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
    do {
      digits[count++] = static_cast<char16_t>(u'0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    if (negative) digits[count++] = u'-';
    if (count < width) Fill(width - count, u' ');
    while (count > 0) Put(digits[--count]);
  }

  void Fitted(std::u16string_view text, std::size_t width) {
    if (text.size() > width) {
      if (width == 0) return;
      Put(text.substr(0, width - 1));
      Put(u'\u2026');
      return;
    }
    Put(text);
    Fill(width - text.size(), u' ');
  }

 private:
  char16_t* out_;
};

// Units RightAligned writes for `value` in `width`.
std::size_t RightAlignedSize(std::int64_t value, std::size_t width) {
  std::size_t count = value < 0 ? 2 : 1;
  for (auto magnitude = value < 0 ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
       magnitude >= 10; magnitude /= 10)
    ++count;
  return std::max(count, width);
}

std::u16string_view OrEmpty(std::u16string_view text) {
  return Vorlane::IsBlank(text) ? std::u16string_view(u"empty") : std::u16string_view(text);
}

// Exact halves go to the even neighbour; independent of the FPU rounding mode.
int RoundHalfToEven(double value) {
  const double floor = std::floor(value);
  const double fraction = value - floor;
  int result = static_cast<int>(floor);
  if (fraction > 0.5 || (fraction == 0.5 && result % 2 != 0)) ++result;
  return result;
}

constexpr std::size_t kBarSize = kBarCells + 2;

void WriteProgressBar(RowWriter& out, std::int32_t remainingSeconds, std::int32_t periodSeconds) {
  double ratio = static_cast<double>(remainingSeconds) / static_cast<double>(periodSeconds);
  // A period of 0 gives NaN for 0 seconds left: an empty bar, never a wild cast.
  if (std::isnan(ratio) || ratio < 0.0) ratio = 0.0;
  if (ratio > 1.0) ratio = 1.0;
  const auto filled = static_cast<std::size_t>(RoundHalfToEven(ratio * kBarCells));
  // Every bar is a window of kBarCells onto a full bar followed by an empty one.
  static constexpr auto kBars = [] {
    std::array<char16_t, 2 * kBarCells> bars{};
    for (std::size_t i = 0; i < bars.size(); ++i) bars[i] = i < kBarCells ? kFilledCell : kEmptyCell;
    return bars;
  }();
  out.Put(u'[');
  out.Put(std::u16string_view(kBars.data() + (kBarCells - filled), kBarCells));
  out.Put(u']');
}

constexpr std::u16string_view kIssuerLabel = u"  Issuer: ";
constexpr std::u16string_view kAccountLabel = u"  Account: ";
constexpr std::u16string_view kNoteLabel = u"  Note: ";
constexpr std::size_t kNameWidth = 24;
constexpr std::size_t kIssuerWidth = 16;
constexpr std::size_t kAccountWidth = 22;
constexpr std::size_t kNoteWidth = 24;

}  // namespace

std::u16string FitText(std::u16string_view text, std::size_t width) {
  std::u16string fitted(width, u' ');
  RowWriter(fitted.data()).Fitted(text, width);  // exactly `width` units
  return fitted;
}

std::u16string BuildTotpDisplayLine(std::int32_t index, const TotpEntry& entry, std::u16string_view code,
                                    std::int32_t remainingSeconds, const TotpLineFields& fields, std::size_t cells) {
  std::u16string line;
  AppendTotpDisplayLine(line, index, entry, code, remainingSeconds, fields, cells);
  return line;
}

void AppendTotpDisplayLine(std::u16string& line, std::int32_t index, const TotpEntry& entry, std::u16string_view code,
                           std::int32_t remainingSeconds, const TotpLineFields& fields, std::size_t cells) {
  const std::int64_t number = static_cast<std::int64_t>(index) + 1;
  // Everything before the name, and the gap between name and code.
  const std::size_t lead = 2 + RightAlignedSize(number, 2) + 2;
  constexpr std::size_t kGap = 2;
  // The code ends within the row: the name takes what is left of its 24
  // cells, and a code too long even for a row without a name is cut with a
  // mark (the same one as a name's) rather than shown as fewer digits.
  std::size_t nameWidth = kNameWidth;
  std::size_t codeWidth = code.size();
  if (cells != kUnlimitedRow && lead + nameWidth + kGap + codeWidth > cells) {
    const std::size_t beforeCode = lead + kGap;
    nameWidth = cells > beforeCode + codeWidth ? cells - beforeCode - codeWidth : 0;
    if (beforeCode + codeWidth > cells) codeWidth = cells > beforeCode ? cells - beforeCode : 0;
  }
  std::size_t size = lead + nameWidth + kGap + codeWidth;
  if (fields.showIssuer) size += kIssuerLabel.size() + kIssuerWidth;
  if (fields.showAccount) size += kAccountLabel.size() + kAccountWidth;
  if (fields.showCountdown) size += 3 + RightAlignedSize(remainingSeconds, 2) + 2;
  if (fields.showProgressBar) size += 1 + kBarSize;
  if (fields.showNote) size += kNoteLabel.size() + kNoteWidth;

  const std::size_t start = line.size();
  line.resize(start + size);
  RowWriter out(line.data() + start);
  out.Put(u"  ");
  out.RightAligned(number, 2);
  out.Put(u". ");
  out.Fitted(entry.Name(), nameWidth);
  out.Put(u"  ");
  out.Fitted(code, codeWidth);
  if (codeWidth < code.size()) {
    // The row ends with the cut code; in a row too short to reach the code
    // at all, its last cell bears the mark.
    line.resize(start + std::min(cells, lead + nameWidth + kGap + codeWidth));
    if (cells > 0 && codeWidth == 0) line.back() = u'\u2026';
    return;
  }
  if (fields.showIssuer) {
    out.Put(kIssuerLabel);
    out.Fitted(OrEmpty(entry.Issuer()), kIssuerWidth);
  }
  if (fields.showAccount) {
    out.Put(kAccountLabel);
    out.Fitted(OrEmpty(entry.AccountName()), kAccountWidth);
  }
  if (fields.showCountdown) {
    out.Put(u"  [");
    out.RightAligned(remainingSeconds, 2);
    out.Put(u"s]");
  }
  if (fields.showProgressBar) {
    out.Put(u' ');
    WriteProgressBar(out, remainingSeconds, entry.PeriodSeconds());
  }
  if (fields.showNote) {
    out.Put(kNoteLabel);
    out.Fitted(OrEmpty(entry.Notes()), kNoteWidth);
  }
}

std::u16string BuildProgressBar(std::int32_t remainingSeconds, std::int32_t periodSeconds) {
  std::u16string bar(kBarSize, u' ');
  RowWriter out(bar.data());
  WriteProgressBar(out, remainingSeconds, periodSeconds);
  return bar;
}

}  // namespace Program
