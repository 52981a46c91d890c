/*
 * Builds the lines of the settings screens from plain console writes. A section heading has a
 * hyphen run that shrinks as the title grows. An item row has a fixed-width label column and then
 * a coloured badge picked from the value string. A footer puts three key hints between two rules.
 * Each function sets colours piece by piece and resets them before its line ends, so calls can
 * follow one another in any order.
 */
#include "console/SettingsRows.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/Current.h"
#include "platform/Utf16.h"

namespace Program {

using Vorlane::ConsoleColor;

namespace {

// Shorter labels are space-filled so that the badges line up; a longer label is written whole and
// pushes its badge to the right.
constexpr std::size_t kLabelColumns = 34;
// Hyphens in the footer rule, after its two-space margin: 60 cells in all.
constexpr std::size_t kFooterRule = 58;

struct Badge {
  std::u16string_view text;
  ConsoleColor colour;
};

// The badge that stands for a value; empty text when the value has none.
Badge BadgeFor(std::u16string_view value, bool selected) {
  // Matched exactly, so "on" or any unknown value falls through to the empty badge, which the
  // caller does not write.
  if (value == u"ON") return {u"[ ON ]", ConsoleColor::Green};
  if (value == u"OFF") return {u"[OFF ]", ConsoleColor::DarkGray};
  if (value == u"OPEN") return {u"[ >  ]", selected ? ConsoleColor::White : ConsoleColor::Gray};
  if (value == u"ACTION") return {u"[ !  ]", ConsoleColor::Red};
  return {u"", ConsoleColor::Gray};
}

}  // namespace

void WriteSettingsSection(std::u16string_view title) {
  Vorlane::Console& console = Vorlane::CurrentConsole();
  console.WriteLine();
  console.SetForegroundColor(ConsoleColor::Gray);
  console.Write(u"  " + Vorlane::ToUpperInvariant(title));
  console.ResetColor();
  // Example: a 7-unit title gets 22 - 7 = 15 hyphens; from 18 units on, the floor of 4 holds.
  const std::int64_t hyphens = std::max<std::int64_t>(4, 22 - static_cast<std::int64_t>(title.size()));
  console.SetForegroundColor(ConsoleColor::DarkGray);
  console.WriteLine(u"  " + std::u16string(static_cast<std::size_t>(hyphens), u'-'));
  console.ResetColor();
}

void WriteProfessionalSettingsItem(std::u16string_view label, std::u16string_view value, bool selected,
                                   bool dangerous) {
  Vorlane::Console& console = Vorlane::CurrentConsole();
  console.SetForegroundColor(selected ? ConsoleColor::White : dangerous ? ConsoleColor::Red : ConsoleColor::Gray);
  std::u16string text = selected ? u"  > " : u"    ";
  text += label;
  if (label.size() < kLabelColumns) text.append(kLabelColumns - label.size(), u' ');
  console.Write(text);
  const Badge badge = BadgeFor(value, selected);
  if (!badge.text.empty()) {
    console.SetForegroundColor(badge.colour);
    console.Write(badge.text);
  }
  console.ResetColor();
  console.WriteLine();
}

void WriteSettingsFooter(std::u16string_view action1, std::u16string_view keys1, std::u16string_view action2,
                         std::u16string_view keys2, std::u16string_view action3, std::u16string_view keys3) {
  Vorlane::Console& console = Vorlane::CurrentConsole();
  const std::u16string rule = u"  " + std::u16string(kFooterRule, u'-');
  const auto hint = [&](std::u16string_view keys, std::u16string_view action, bool last) {
    console.SetForegroundColor(ConsoleColor::Gray);
    console.Write(keys);
    console.SetForegroundColor(ConsoleColor::DarkGray);
    std::u16string tail = u" ";
    tail += action;
    // Four spaces separate the hints; none follows the third, so the line ends right after its
    // action.
    if (!last) tail += u"    ";
    console.Write(tail);
  };
  console.SetForegroundColor(ConsoleColor::DarkGray);
  console.WriteLine(rule);
  console.Write(u"  ");
  hint(keys1, action1, false);
  hint(keys2, action2, false);
  hint(keys3, action3, true);
  console.WriteLine();
  console.WriteLine(rule);
  console.ResetColor();
}

}  // namespace Program
