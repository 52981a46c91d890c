/*
 * Scores a password against five rules: enough UTF-16 units, an uppercase letter, a lowercase
 * letter, a decimal digit, and a symbol, which is anything else. It then draws two status rows: a
 * coloured meter and a line of ticks. Each unit's Unicode general category comes from utf8proc.
 * Titlecase, modifier and other letters meet no rule. DrawPasswordPolicyStatus takes either raw
 * characters or rules already evaluated, so a redraw can work from the rules without the
 * characters.
 */
#include "access/PasswordPolicy.h"

#include <utf8proc.h>

#include <algorithm>

#include "console/RowRewrite.h"
#include "platform/Utf16.h"

namespace Program {

using Vorlane::ConsoleColor;

namespace {

constexpr char16_t kFilledCell = u'\u25A0';
constexpr char16_t kEmptyCell = u'\u00B7';
constexpr char16_t kMet = u'\u2713';
constexpr char16_t kUnmet = u'\u00B7';

enum class Kind { Upper, Lower, Digit, OtherLetter, Symbol };

// A lone UTF-16 unit is looked up as the code point of the same number; a
// surrogate half is thereby category Cs, which no letter or digit rule claims.
Kind Classify(char16_t unit) {
  // Spaces, punctuation and both halves of a surrogate pair fall to the default. So any character
  // outside the Basic Multilingual Plane, such as an emoji, meets the symbol rule.
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(unit))) {
    case UTF8PROC_CATEGORY_LU:
      return Kind::Upper;
    case UTF8PROC_CATEGORY_LL:
      return Kind::Lower;
    case UTF8PROC_CATEGORY_ND:
      return Kind::Digit;
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
      return Kind::OtherLetter;
    default:
      return Kind::Symbol;
  }
}

std::u16string Mark(bool met) { return std::u16string(1, met ? kMet : kUnmet); }

std::int32_t ScoreOf(const PasswordPolicyRules& rules) {
  return static_cast<std::int32_t>(rules.Length) + static_cast<std::int32_t>(rules.Upper) +
         static_cast<std::int32_t>(rules.Lower) + static_cast<std::int32_t>(rules.Digit) +
         static_cast<std::int32_t>(rules.Symbol);
}

}  // namespace

PasswordPolicyRules EvaluatePasswordPolicy(std::span<const char16_t> password) {
  PasswordPolicyRules rules;
  // Length counts UTF-16 units, so a character outside the Basic Multilingual Plane counts as two.
  rules.Length = password.size() >= static_cast<std::size_t>(kPasswordPolicyMinimumLength);
  for (const char16_t unit : password) {
    switch (Classify(unit)) {
      case Kind::Upper: rules.Upper = true; break;
      case Kind::Lower: rules.Lower = true; break;
      case Kind::Digit: rules.Digit = true; break;
      case Kind::Symbol: rules.Symbol = true; break;
      case Kind::OtherLetter: break;
    }
  }
  return rules;
}

std::int32_t GetPasswordPolicyScore(std::span<const char16_t> password) {
  return ScoreOf(EvaluatePasswordPolicy(password));
}

std::int32_t PasswordMeterFilledCells(std::int32_t score, std::int32_t width) {
  if (width <= 0) return 0;
  // The product is taken in 64 bits so it cannot overflow. The result is rounded to the nearest
  // cell, with ties going to an even count. With the count at five, score 3 and width 10 give 30/5
  // = 6 cells. Score 1 and width 3 give 3/5 = 0 with a rest of 3; twice that is 6, above 5, so 1
  // cell. The clamp keeps any score outside the rule range within 0..width.
  const std::int64_t product = static_cast<std::int64_t>(score) * width;
  std::int64_t cells = product / kPasswordPolicyRuleCount;
  const std::int64_t twiceRest = 2 * (product % kPasswordPolicyRuleCount);
  if (twiceRest > kPasswordPolicyRuleCount || (twiceRest == kPasswordPolicyRuleCount && cells % 2 != 0)) ++cells;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(cells, 0, width));
}

// Filled cells come first, then empty ones up to `width`, then the score out of 5.
std::u16string BuildPasswordPolicyMeterLine(std::int32_t score, std::int32_t width) {
  const std::int32_t filled = PasswordMeterFilledCells(score, width);
  std::u16string line = u"  Password policy: [";
  line.append(static_cast<std::size_t>(filled), kFilledCell);
  line.append(static_cast<std::size_t>(std::max(0, width - filled)), kEmptyCell);
  line += u"] " + Vorlane::ToU16(score) + u"/5";
  return line;
}

// Thresholds: 5 and above is green, 4 is white, 2 or 3 is yellow, and 0 or 1 is red.
ConsoleColor PasswordPolicyMeterColor(std::int32_t score) {
  if (score >= 5) return ConsoleColor::Green;
  if (score == 4) return ConsoleColor::White;
  if (score >= 2) return ConsoleColor::Yellow;
  return ConsoleColor::Red;
}

std::u16string BuildPasswordPolicyRulesLine(const PasswordPolicyRules& rules) {
  return u"  " + Mark(rules.Length) + u" 14+  " + Mark(rules.Upper) + u" A-Z  " + Mark(rules.Lower) + u" a-z  " +
         Mark(rules.Digit) + u" 0-9  " + Mark(rules.Symbol) + u" symbol";
}

void DrawPasswordPolicyStatus(std::span<const char16_t> password, std::int32_t statusRow1, std::int32_t statusRow2,
                              std::int32_t meterWidth) {
  DrawPasswordPolicyStatus(EvaluatePasswordPolicy(password), statusRow1, statusRow2, meterWidth);
}

// Both rows are rewritten in place on the given rows. The rules row turns green only when every
// rule is met.
void DrawPasswordPolicyStatus(const PasswordPolicyRules& rules, std::int32_t statusRow1, std::int32_t statusRow2,
                              std::int32_t meterWidth) {
  const std::int32_t score = ScoreOf(rules);
  RewriteLine(statusRow1, BuildPasswordPolicyMeterLine(score, meterWidth), PasswordPolicyMeterColor(score));
  RewriteLine(statusRow2, BuildPasswordPolicyRulesLine(rules),
              score == kPasswordPolicyRuleCount ? ConsoleColor::Green : ConsoleColor::DarkGray);
}

}  // namespace Program
