#pragma once
// Taking back what was typed one character at a time. Keys arrive one
// UTF-16 unit each, so a character outside the BMP comes as two keys; taking
// it back must take both units, or half a pair would be left to be stored as
// U+FFFD.
#include <cstddef>

namespace Vorlane {

constexpr bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
constexpr bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The units the last character of `typed` takes: 2 for a surrogate pair, 1
// for any other unit (a lone half of a pair included), 0 when nothing was typed.
template <typename Units>
std::size_t LastCharacterUnits(const Units& typed) {
  const std::size_t size = typed.size();
  if (size == 0) return 0;
  if (size >= 2 && IsLowSurrogate(typed[size - 1]) && IsHighSurrogate(typed[size - 2])) return 2;
  return 1;
}

// Removes the last character with pop_back, so a wiping buffer wipes each
// unit it gives up; answers how many units went.
template <typename Units>
std::size_t RemoveLastCharacter(Units& typed) {
  const std::size_t units = LastCharacterUnits(typed);
  for (std::size_t i = 0; i < units; ++i) typed.pop_back();
  return units;
}

}  // namespace Vorlane
