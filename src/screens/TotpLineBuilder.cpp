#include "screens/TotpLineBuilder.h"

#include <cmath>

#include "platform/Utf16.h"

namespace Program {
namespace {

constexpr int kBarCells = 30;
constexpr char16_t kFilledCell = u'\u25A0';
constexpr char16_t kEmptyCell = u'\u00B7';

std::u16string RightAlign(std::int64_t value, std::size_t width) {
  std::u16string text = Vorlane::ToU16(value);
  if (text.size() < width) text.insert(0, width - text.size(), u' ');
  return text;
}

std::u16string_view OrEmpty(const std::u16string& text) {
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

}  // namespace

std::u16string FitText(std::u16string_view text, std::size_t width) {
  if (text.size() > width) {
    if (width == 0) return {};
    std::u16string cut(text.substr(0, width - 1));
    cut += u'\u2026';
    return cut;
  }
  std::u16string padded(text);
  padded.append(width - text.size(), u' ');
  return padded;
}

std::u16string BuildTotpDisplayLine(std::int32_t index, const TotpEntry& entry, std::u16string_view code,
                                    std::int32_t remainingSeconds, const TotpLineFields& fields) {
  std::u16string line = u"  ";
  line += RightAlign(static_cast<std::int64_t>(index) + 1, 2);
  line += u". ";
  line += FitText(entry.Name(), 24);
  line += u"  ";
  line += code;
  if (fields.showIssuer) line += u"  Issuer: " + FitText(OrEmpty(entry.Issuer()), 16);
  if (fields.showAccount) line += u"  Account: " + FitText(OrEmpty(entry.AccountName()), 22);
  if (fields.showCountdown) line += u"  [" + RightAlign(remainingSeconds, 2) + u"s]";
  if (fields.showProgressBar) line += u" " + BuildProgressBar(remainingSeconds, entry.PeriodSeconds());
  if (fields.showNote) line += u"  Note: " + FitText(OrEmpty(entry.Notes()), 24);
  return line;
}

std::u16string BuildProgressBar(std::int32_t remainingSeconds, std::int32_t periodSeconds) {
  double ratio = static_cast<double>(remainingSeconds) / static_cast<double>(periodSeconds);
  // A period of 0 gives NaN for 0 seconds left: an empty bar, never a wild cast.
  if (std::isnan(ratio) || ratio < 0.0) ratio = 0.0;
  if (ratio > 1.0) ratio = 1.0;
  const int filled = RoundHalfToEven(ratio * kBarCells);
  std::u16string bar = u"[";
  for (int cell = 0; cell < kBarCells; ++cell) bar += cell < filled ? kFilledCell : kEmptyCell;
  bar += u"]";
  return bar;
}

}  // namespace Program
