#pragma once
// The one line editor behind every field that takes typed text: the
// prompts, the popups' fields, the keyfile dialogs and a new master
// password. Keys arrive one UTF-16 unit each; Backspace takes back the last
// character whole (both units of a pair), control characters never enter
// the line, and there is no cursor movement inside it. The echo is drawn at
// the cursor, where the field starts, and the cursor left after it.
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/Console.h"
#include "platform/SecureBuffer.h"

namespace Program {

// How a field shows its line.
struct LineEcho {
  // One asterisk per typed unit in place of the text, whatever the room.
  bool masked = false;
  // The cells the echo may take from the field's start, asked for the
  // window as it is at each key (a new size changes it). None: no limit, the
  // echo runs on and wraps with the console's rows. Units typed beyond the
  // room are taken but not shown.
  std::function<std::size_t()> room;
};

// How many units at the start of `text` a field `room` cells wide shows.
// Only whole characters: a pair that would cross the room's end is left
// out with all that follows, and so is a first half still waiting for its
// second, so half a pair never reaches the screen. Masked, one asterisk per
// unit up to the room.
std::size_t ShownUnits(std::u16string_view text, bool masked, std::size_t room);

// Writes at the cursor what a field starting there shows of `text` (a
// field drawn anew, at a new size for one); the cursor ends after it.
void WriteEcho(std::u16string_view text, bool masked, std::size_t room);
void WriteEcho(std::u16string_view text, const LineEcho& echo);

// One line typed at the cursor, with keys read by `readKey`, which is given
// the line so far so that it can draw the field again (with WriteEcho) at a
// new size. Enter gives the line (possibly empty), Esc nullopt; neither
// ends the console's line. The line lives in wiping memory throughout:
// every block it outgrows and the last one are zeroed.
std::optional<Vorlane::SecureChars> EditLine(const LineEcho& echo,
                                             const std::function<Vorlane::KeyInfo(std::u16string_view)>& readKey);

}  // namespace Program
