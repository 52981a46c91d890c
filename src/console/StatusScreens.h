#pragma once
// The two ways a screen reports a result: a status screen held for a pause,
// and an error line followed by a key press. Console failures reach the
// caller.
#include <cstdint>
#include <string_view>

#include "platform/Console.h"

namespace Program {

// Clears the screen, draws the header "Vorlane", a blank line and
// "  message" in the colour, then sleeps `pauseMs` on the current clock
// (not at all for 0 or less). Keys pressed meanwhile stay queued.
void ShowStatus(std::u16string_view message, Vorlane::ConsoleColor colour, std::int32_t pauseMs);

// A blank line and "  Error: message" in Red below what the screen shows.
// Always follow it with WaitForBack; ShowErrorAndWait does both.
void ShowError(std::u16string_view message);

// A blank line, "  Press any key to return..." in DarkGray, then one key
// press, which is ignored. On an open form, written below it as part of it;
// elsewhere (over a screen and the popups closed on it) drawn as a notice
// on whole rows of its own below the cursor, kept inside the window, and
// drawn again over the screen at a new size.
void WaitForBack();

// ShowError, then WaitForBack: how a flow reports a failure before it goes
// on. Away from a form, the error (broken between words inside the window)
// and the hint make one such notice.
void ShowErrorAndWait(std::u16string_view message);

}  // namespace Program
