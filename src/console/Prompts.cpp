/*
 * Console prompts built on the line editor and ReadKeyOnForm. ReadEchoedLine writes the prompt,
 * lets EditLine gather the line in SecureChars with the given echo and key reader, then ends the
 * line. The plain, secret and password readers differ only in the LineEcho they pass and in
 * whether the result is copied to a plain string. The yes/no and integer prompts loop, writing a
 * Yellow retry line after each unusable answer.
 */
#include "console/Prompts.h"

#include <functional>
#include <string>

#include "console/FormScreen.h"
#include "console/LineEditor.h"
#include "platform/Current.h"
#include "platform/Utf16.h"

namespace Program {

using Vorlane::ConsoleColor;
namespace Key = Vorlane::ConsoleKey;

namespace {

void WritePrompt(Vorlane::Console& console, std::u16string_view prompt) {
  if (!prompt.empty()) console.Write(prompt);
}

void WriteRetryLine(Vorlane::Console& console, std::u16string_view text) {
  console.SetForegroundColor(ConsoleColor::Yellow);
  console.WriteLine(text);
  // The colour is reset so the next prompt is written in the default colours.
  console.ResetColor();
}

// One line typed after the prompt, edited and echoed by the line editor;
// Esc (nullopt) and Enter end it on a new line. On a form, a new size writes
// the form again, this prompt and its echo included.
std::optional<Vorlane::SecureChars> ReadEchoedLine(std::u16string_view prompt, const LineEcho& echo,
                                                   const std::function<Vorlane::KeyInfo(std::u16string_view)>& readKey) {
  Vorlane::Console& console = Vorlane::CurrentConsole();
  WritePrompt(console, prompt);
  std::optional<Vorlane::SecureChars> line = EditLine(echo, readKey);
  // Written whether the line was confirmed or cancelled, so the cursor always moves to a new line.
  console.WriteLine();
  return line;
}

// Fits ReadKeyOnForm to the key-reader shape EditLine expects. The typed text goes unused because
// on a form a new size writes the form again, echo included.
Vorlane::KeyInfo ReadKeyOnFormIgnoringTyped(std::u16string_view /*typed*/) { return ReadKeyOnForm(); }

}  // namespace

std::optional<std::u16string> ReadLineOrCancel(std::u16string_view prompt) {
  return ReadLineOrCancel(prompt, ReadKeyOnFormIgnoringTyped);
}

std::optional<std::u16string> ReadLineOrCancel(std::u16string_view prompt,
                                               const std::function<Vorlane::KeyInfo(std::u16string_view)>& readKey,
                                               const std::function<std::size_t()>& echoRoom) {
  // The echo is unmasked and held to echoRoom when one is given. Only the result below leaves
  // wiping memory, as a plain copy of the confirmed line.
  const std::optional<Vorlane::SecureChars> line = ReadEchoedLine(prompt, LineEcho{false, echoRoom}, readKey);
  if (!line) return std::nullopt;
  return std::u16string(line->begin(), line->end());
}

std::optional<Vorlane::SecureChars> ReadSecretLineOrCancel(std::u16string_view prompt) {
  // The result stays in SecureChars and is never copied to a plain string.
  return ReadEchoedLine(prompt, LineEcho{}, ReadKeyOnFormIgnoringTyped);
}

std::optional<Vorlane::SecureChars> ReadPassword(std::u16string_view prompt) {
  return ReadEchoedLine(prompt, LineEcho{true, {}}, ReadKeyOnFormIgnoringTyped);
}

std::optional<bool> PromptYesNo(std::u16string_view prompt) {
  Vorlane::Console& console = Vorlane::CurrentConsole();
  for (;;) {
    WritePrompt(console, prompt);
    const Vorlane::KeyInfo key = ReadKeyOnForm();
    // The newline follows every key, so the retry message always starts on its own line.
    console.WriteLine();
    if (key.Key == Key::A + ('Y' - 'A')) return true;
    if (key.Key == Key::A + ('N' - 'A')) return false;
    if (key.Key == Key::Escape) return std::nullopt;
    WriteRetryLine(console, u"  Press Y, N, or ESC to cancel.");
  }
}

std::optional<std::int32_t> PromptInteger(std::u16string_view prompt, std::int32_t defaultValue,
                                          std::int32_t minimum, std::int32_t maximum) {
  for (;;) {
    const std::optional<std::u16string> answer = ReadLineOrCancel(prompt);
    if (!answer) return std::nullopt;
    const std::u16string trimmed = Vorlane::Trim(*answer);
    // A blank answer returns the default without the range check: with a default of 50 and a range
    // of 1..10, a blank answer gives 50.
    if (trimmed.empty()) return defaultValue;
    std::int32_t value = 0;
    // A parse failure or an out-of-range value falls through to the retry message. With range
    // 1..10, "11" parses but fails the check.
    if (Vorlane::TryParseInt32(trimmed, value) && minimum <= value && value <= maximum) return value;
    WriteRetryLine(Vorlane::CurrentConsole(),
                   u"  Enter a number from " + Vorlane::ToU16(minimum) + u" to " + Vorlane::ToU16(maximum) + u".");
  }
}

}  // namespace Program
