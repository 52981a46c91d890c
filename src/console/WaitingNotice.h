#pragma once
// Internal to the status screens: a message that waits for a key where no
// open form can write it again. It is drawn whole, over whatever the screen
// shows, on rows of its own that it owns to the window's edge, and drawn
// whole again, over the screen drawn anew, at each change of size.
#include <string>
#include <vector>

#include "platform/Console.h"

namespace Program::StatusDetail {

struct NoticeLine {
  std::u16string text;  // without the two-space margin; empty for a blank row
  Vorlane::ConsoleColor colour = Vorlane::ConsoleColor::Gray;
};

// The rows of the notice for a window `width` columns wide and `height`
// rows high: each line after a two-space margin, broken between words
// short of the window's last column (a word too long for a row is broken
// where the row ends). A window too short for them all loses the blank rows
// first, then the last rows of the first line left, which then ends in "…";
// the last line (the hint) is kept.
std::vector<NoticeLine> NoticeRows(const std::vector<NoticeLine>& lines, int width, int height);

// Draws the notice from the first row below what stands on the cursor's row
// (the cursor's own row when it is at column 0; lifted as far as needed to
// end inside the window) and waits for one key, which it returns.
Vorlane::KeyInfo ShowWaitingNotice(const std::vector<NoticeLine>& lines);

}  // namespace Program::StatusDetail
