#include "screens/TotpLineBuilder.h"

#include <cmath>

#include "platform/Utf16.h"

namespace Program {
namespace {

constexpr int kBarCells = 30;
constexpr char16_t kFilledCell = u'\u25A0';
constexpr char16_t kEmptyCell = u'\u00B7';

// Formats without a temporary string: the screen calls this for every row
// every second.
void AppendRightAligned(std::u16string& line, std::int64_t value, std::size_t width) {
  char16_t digits[24];
  std::size_t count = 0;
  const bool negative = value < 0;
  auto magnitude = negative ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
  do {
    digits[count++] = static_cast<char16_t>(u'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (negative) digits[count++] = u'-';
  if (count < width) line.append(width - count, u' ');
  while (count > 0) line.push_back(digits[--count]);
}

void AppendFitted(std::u16string& line, std::u16string_view text, std::size_t width) {
  if (text.size() > width) {
    if (width == 0) return;
    line.append(text.substr(0, width - 1));
    line.push_back(u'\u2026');
    return;
  }
  line.append(text);
  line.append(width - text.size(), u' ');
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

void AppendProgressBar(std::u16string& line, std::int32_t remainingSeconds, std::int32_t periodSeconds) {
  double ratio = static_cast<double>(remainingSeconds) / static_cast<double>(periodSeconds);
  // A period of 0 gives NaN for 0 seconds left: an empty bar, never a wild cast.
  if (std::isnan(ratio) || ratio < 0.0) ratio = 0.0;
  if (ratio > 1.0) ratio = 1.0;
  const auto filled = static_cast<std::size_t>(RoundHalfToEven(ratio * kBarCells));
  line += u'[';
  line.append(filled, kFilledCell);
  line.append(static_cast<std::size_t>(kBarCells) - filled, kEmptyCell);
  line += u']';
}

}  // namespace

std::u16string FitText(std::u16string_view text, std::size_t width) {
  std::u16string fitted;
  AppendFitted(fitted, text, width);
  return fitted;
}

std::u16string BuildTotpDisplayLine(std::int32_t index, const TotpEntry& entry, std::u16string_view code,
                                    std::int32_t remainingSeconds, const TotpLineFields& fields) {
  std::u16string line;
  AppendTotpDisplayLine(line, index, entry, code, remainingSeconds, fields);
  return line;
}

void AppendTotpDisplayLine(std::u16string& line, std::int32_t index, const TotpEntry& entry, std::u16string_view code,
                           std::int32_t remainingSeconds, const TotpLineFields& fields) {
  line += u"  ";
  AppendRightAligned(line, static_cast<std::int64_t>(index) + 1, 2);
  line += u". ";
  AppendFitted(line, entry.Name(), 24);
  line += u"  ";
  line += code;
  if (fields.showIssuer) {
    line += u"  Issuer: ";
    AppendFitted(line, OrEmpty(entry.Issuer()), 16);
  }
  if (fields.showAccount) {
    line += u"  Account: ";
    AppendFitted(line, OrEmpty(entry.AccountName()), 22);
  }
  if (fields.showCountdown) {
    line += u"  [";
    AppendRightAligned(line, remainingSeconds, 2);
    line += u"s]";
  }
  if (fields.showProgressBar) {
    line += u' ';
    AppendProgressBar(line, remainingSeconds, entry.PeriodSeconds());
  }
  if (fields.showNote) {
    line += u"  Note: ";
    AppendFitted(line, OrEmpty(entry.Notes()), 24);
  }
}

std::u16string BuildProgressBar(std::int32_t remainingSeconds, std::int32_t periodSeconds) {
  std::u16string bar;
  AppendProgressBar(bar, remainingSeconds, periodSeconds);
  return bar;
}

}  // namespace Program
