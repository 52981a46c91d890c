#pragma once
// Asking for an entry number on one row of the TOTP screen, so the rest of
// the screen stays where it is while the user answers.
#include <cstdint>
#include <optional>
#include <string_view>

namespace Program {

// Asks "  <action> (1-N, ESC cancels): " on buffer row `row`, N being the
// number of entries in s_entries, until a number from 1 to N or Esc is
// given; anything else is asked again on the same row without a message.
// Leaves the row blank with the cursor at its start, and so every row below
// it that a long answer ran onto, with the window back where it stood. The
// zero-based index, or nullopt for Esc.
std::optional<std::int32_t> PromptForEntryIndexInline(std::u16string_view action, std::int32_t row);

}  // namespace Program
