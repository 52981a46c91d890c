#pragma once
// Boxed dialogs drawn over whatever the screen shows, centred in the window
// and framed in DarkGray. They neither clear nor restore what they cover;
// the caller redraws afterwards. At a change of size while a popup waits,
// the screen on show is drawn anew, with the popups closed over it since,
// and the popup on top for the new size with its state so far. Box width
// is SafeConsoleWidth() - 4 held to each popup's range, so in a narrow
// window a box starts at column 0 and is cut short of the window's last
// column, which it blanks, never wrapping onto the rows below; a box as
// wide as the window ends on its last column. Rows longer than the box's
// inside are cut. Console failures reach the caller.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Console.h"
#include "platform/SecureBuffer.h"

namespace Program {

// Title, message in `colour`, "Press any key to continue."; returns after
// one key press.
void ShowMessagePopup(std::u16string_view title, std::u16string_view message, Vorlane::ConsoleColor colour);

// Two choices toggled by Left/Right, the first selected at the start. True
// when Enter confirms the first choice; false for the second or Esc.
bool ShowConfirmPopup(std::u16string_view title, std::u16string_view message, std::u16string_view firstLabel,
                      std::u16string_view secondLabel);

// Title, then the question in Yellow over as many rows as it needs, broken
// between words. True for Y; false for N or Esc; other keys are ignored.
bool ShowYesNoPopup(std::u16string_view title, std::u16string_view question);

// The rows of `text` broken between words to at most `width` characters (a
// longer word stands alone on its row); at least one row.
std::vector<std::u16string> WrapWords(std::u16string_view text, std::size_t width);

// A list walked with Up/Down (wrapping at both ends), starting at
// `initialIndex`. Returns the closing key - ConsoleKey::Enter, Escape,
// LeftArrow or RightArrow - and stores the selected index in
// `selectedIndex`; the caller decides what the key means. `options` must not
// be empty and 0 <= initialIndex < options.size() (else ArgumentError /
// ArgumentOutOfRangeError, before anything is drawn).
int ShowSelectionPopup(std::u16string_view title, std::u16string_view subtitle,
                       std::span<const std::u16string> options, std::int32_t initialIndex,
                       std::int32_t& selectedIndex);

// One line of text typed into the box (echo in White, not limited to the
// field but held short of the window's last column, where the cursor then
// waits; further characters are still taken). nullopt on Esc; the default
// when the answer is empty or white space and a default is given; otherwise
// the text exactly as typed. A hint that is more than white space is shown
// in Yellow under the subtitle.
std::optional<std::u16string> ShowTextInputPopup(std::u16string_view title, std::u16string_view subtitle,
                                                 std::u16string_view label,
                                                 std::optional<std::u16string_view> defaultText,
                                                 std::optional<std::u16string_view> hint);

// A masked password: one asterisk per character up to the field's width
// (and short of the window's last column in a window too narrow for it),
// further characters still taken. nullopt on Esc, else exactly the typed
// characters (possibly none). Every working copy is wiped.
std::optional<Vorlane::SecureChars> ShowPasswordInputPopup(std::u16string_view title, std::u16string_view subtitle,
                                                           std::u16string_view label);

}  // namespace Program
