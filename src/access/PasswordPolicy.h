#pragma once
// The rules a new vault's master password must meet, and the two status rows
// that show how far a typed password meets them. Characters are judged one
// UTF-16 unit at a time, so each half of a surrogate pair (an emoji, say)
// counts as a symbol and as one unit of length.
#include <cstdint>
#include <span>
#include <string>

#include "platform/Console.h"

namespace Program {

inline constexpr std::int32_t kPasswordPolicyRuleCount = 5;
inline constexpr std::int32_t kPasswordPolicyMinimumLength = 14;
inline constexpr std::int32_t kPasswordMeterWidth = 30;

// Which of the five rules the characters meet, in the order length, upper
// case, lower case, digit, symbol.
struct PasswordPolicyRules {
  bool Length = false;
  bool Upper = false;
  bool Lower = false;
  bool Digit = false;
  bool Symbol = false;
};

PasswordPolicyRules EvaluatePasswordPolicy(std::span<const char16_t> password);

// The number of rules met, 0 to 5; only 5 is acceptable.
std::int32_t GetPasswordPolicyScore(std::span<const char16_t> password);

// Meter cells filled for a score: score / 5 of the width, rounded to the
// nearest cell (halves to the even one), within 0..width.
std::int32_t PasswordMeterFilledCells(std::int32_t score, std::int32_t width);

// Status row 1: "  Password policy: [■■■···] 3/5", and its colour by score.
std::u16string BuildPasswordPolicyMeterLine(std::int32_t score, std::int32_t width);
Vorlane::ConsoleColor PasswordPolicyMeterColor(std::int32_t score);

// Status row 2: a check mark or a middle dot before each rule's label.
std::u16string BuildPasswordPolicyRulesLine(const PasswordPolicyRules& rules);

// Rewrites both status rows in place for the characters typed so far.
// Console failures reach the caller.
void DrawPasswordPolicyStatus(std::span<const char16_t> password, std::int32_t statusRow1, std::int32_t statusRow2,
                              std::int32_t meterWidth);
// The same for the rules met (the status once the password is gone).
void DrawPasswordPolicyStatus(const PasswordPolicyRules& rules, std::int32_t statusRow1, std::int32_t statusRow2,
                              std::int32_t meterWidth);

}  // namespace Program
