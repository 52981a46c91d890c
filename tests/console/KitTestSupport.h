#pragma once
// Small helpers shared by the presentation-kit tests.
#include <string>
#include <string_view>
#include <vector>

#include "kit/ScriptedConsole.h"

namespace KitTest {

inline std::u16string Repeat(char16_t c, int count) {
  return std::u16string(static_cast<std::size_t>(count < 0 ? 0 : count), c);
}
inline std::u16string Spaces(int count) { return Repeat(u' ', count); }

// The rows a sequence of lines occupies on a console `width` columns wide
// that wraps as a terminal does (a line exactly as wide as the console
// takes one row: the wrap waits for a character past its end).
inline std::vector<std::u16string> WrappedRows(const std::vector<std::u16string>& lines, int width) {
  std::vector<std::u16string> rows;
  const auto w = static_cast<std::size_t>(width);
  for (const std::u16string& line : lines) {
    std::size_t at = 0;
    while (line.size() - at > w) {
      rows.push_back(line.substr(at, w));
      at += w;
    }
    rows.push_back(line.substr(at));
  }
  return rows;
}

// The rows 0..n-1, right-trimmed.
inline std::vector<std::u16string> Rows(const Vorlane::ScriptedConsole& console, int first, int count) {
  std::vector<std::u16string> rows;
  for (int i = 0; i < count; ++i) rows.push_back(console.Row(first + i));
  return rows;
}

inline std::vector<std::u16string> RightTrimmed(std::vector<std::u16string> rows) {
  for (std::u16string& row : rows) {
    const auto end = row.find_last_not_of(u' ');
    row.erase(end == std::u16string::npos ? 0 : end + 1);
  }
  return rows;
}

inline bool IsDefaultColour(const Vorlane::ScriptedConsole& console) {
  return console.Model().CurrentAttribute() == Vorlane::kDefaultAttribute;
}

}  // namespace KitTest
