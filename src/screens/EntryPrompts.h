#pragma once
// The small dialogues the entry-editing flows share: choosing an algorithm,
// picking an entry on a screen of its own, and reporting a change.
#include <cstdint>
#include <optional>
#include <string_view>

#include "totp/TotpAlgorithm.h"

namespace Program {

// Lists the three algorithms and asks until the answer is blank (keeps
// `current`), 1, 2 or 3; nullopt on Esc. `editing` words the prompt as
// "current" rather than "default".
std::optional<TotpAlgorithm> PromptAlgorithm(TotpAlgorithm current, bool editing);

// Clears the screen, lists every entry by number and asks once for one; the
// zero-based index, or nullopt for Esc, 0 or any answer that is not a listed
// number.
std::optional<std::int32_t> PromptForEntryIndex(std::u16string_view action);

// The saved text in Green while automatic save is on, else the unsaved text
// in Yellow, as a status screen held for 500 ms.
void ShowChangeStatus(std::u16string_view savedText, std::u16string_view unsavedText);

}  // namespace Program
