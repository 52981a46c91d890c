#pragma once
// The four console prompts. Each writes its prompt at the cursor (callers
// include indent and trailing space; an empty prompt writes nothing), reads
// single keys without echo, draws its own echo, and ends its line however it
// returns. Esc cancels: every result is std::nullopt then. Control
// characters and keys that type nothing never enter a field. Console
// failures reach the caller.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Console.h"
#include "platform/SecureBuffer.h"

namespace Program {

// The typed text exactly as typed (possibly empty), or nullopt on Esc. The
// line is gathered in wiping memory, so editing it leaves no copies behind;
// only the answer itself is a plain string.
std::optional<std::u16string> ReadLineOrCancel(std::u16string_view prompt);

// The same line with its keys read by `readKey`, which is given the text
// typed so far (for a field in a popup that draws it again at a new size).
// With `echoRoom`, the echo is held to the room it gives when each key comes
// (a new size changes it), as LineEcho holds it.
std::optional<std::u16string> ReadLineOrCancel(std::u16string_view prompt,
                                               const std::function<Vorlane::KeyInfo(std::u16string_view)>& readKey,
                                               const std::function<std::size_t()>& echoRoom = {});

// The same line, echoed as typed, for a secret that is shown while it is
// typed (a Base32 key): it never leaves wiping memory.
std::optional<Vorlane::SecureChars> ReadSecretLineOrCancel(std::u16string_view prompt);

// The typed characters, one asterisk echoed per character; an empty array
// (not nullopt) for Enter on an empty field. Every working copy is wiped.
std::optional<Vorlane::SecureChars> ReadPassword(std::u16string_view prompt);

// Y gives true, N false, Esc nullopt; any other key writes the Yellow
// "  Press Y, N, or ESC to cancel." and asks again on the next line.
std::optional<bool> PromptYesNo(std::u16string_view prompt);

// A decimal integer (optional sign, surrounding white space allowed) within
// minimum..maximum; a blank answer gives `defaultValue` unchecked. Anything
// else writes the Yellow "  Enter a number from MIN to MAX." and asks again.
std::optional<std::int32_t> PromptInteger(std::u16string_view prompt, std::int32_t defaultValue,
                                          std::int32_t minimum, std::int32_t maximum);

}  // namespace Program
