#include "console/Prompts.h"

#include <string>
#include <utility>

#include "platform/Current.h"
#include "platform/Utf16.h"

namespace Program {

using Vorlane::ConsoleColor;
namespace Key = Vorlane::ConsoleKey;

namespace {

void WritePrompt(Vorlane::Console& console, std::u16string_view prompt) {
  if (!prompt.empty()) console.Write(prompt);
}

// Takes back the last echoed cell: back one column, blank it, back again.
void EraseLastEcho(Vorlane::Console& console) {
  console.Backspace();
  console.Write(u" ");
  console.Backspace();
}

void WriteRetryLine(Vorlane::Console& console, std::u16string_view text) {
  console.SetForegroundColor(ConsoleColor::Yellow);
  console.WriteLine(text);
  console.ResetColor();
}

// One line typed after the prompt: Esc (nullopt) and Enter end it on a new
// line, Backspace takes back the last character, other control characters
// are ignored. `echo` shows each character kept.
template <typename Buffer, typename Echo>
std::optional<Buffer> ReadEchoedLine(std::u16string_view prompt, Echo echo) {
  Vorlane::Console& console = Vorlane::CurrentConsole();
  WritePrompt(console, prompt);
  Buffer buffer;
  for (;;) {
    const Vorlane::KeyInfo key = console.ReadKey();
    if (key.Key == Key::Escape) {
      console.WriteLine();
      return std::nullopt;
    }
    if (key.Key == Key::Enter) {
      console.WriteLine();
      return std::optional<Buffer>(std::move(buffer));
    }
    if (key.Key == Key::Backspace) {
      if (!buffer.empty()) {
        buffer.pop_back();
        EraseLastEcho(console);
      }
      continue;
    }
    if (Vorlane::IsControl(key.KeyChar)) continue;
    buffer.push_back(key.KeyChar);
    echo(console, key.KeyChar);
  }
}

void EchoTyped(Vorlane::Console& console, char16_t typed) { console.Write(std::u16string_view(&typed, 1)); }

}  // namespace

std::optional<std::u16string> ReadLineOrCancel(std::u16string_view prompt) {
  const std::optional<Vorlane::SecureChars> line = ReadEchoedLine<Vorlane::SecureChars>(prompt, EchoTyped);
  if (!line) return std::nullopt;
  return std::u16string(line->begin(), line->end());
}

std::optional<Vorlane::SecureChars> ReadSecretLineOrCancel(std::u16string_view prompt) {
  return ReadEchoedLine<Vorlane::SecureChars>(prompt, EchoTyped);
}

std::optional<Vorlane::SecureChars> ReadPassword(std::u16string_view prompt) {
  // The wiping allocator zeroes every block the buffer outgrows and the
  // destructor zeroes the rest, whichever way the line is left.
  return ReadEchoedLine<Vorlane::SecureChars>(prompt,
                                              [](Vorlane::Console& console, char16_t) { console.Write(u"*"); });
}

std::optional<bool> PromptYesNo(std::u16string_view prompt) {
  Vorlane::Console& console = Vorlane::CurrentConsole();
  for (;;) {
    WritePrompt(console, prompt);
    const Vorlane::KeyInfo key = console.ReadKey();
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
    if (trimmed.empty()) return defaultValue;
    std::int32_t value = 0;
    if (Vorlane::TryParseInt32(trimmed, value) && minimum <= value && value <= maximum) return value;
    WriteRetryLine(Vorlane::CurrentConsole(),
                   u"  Enter a number from " + Vorlane::ToU16(minimum) + u" to " + Vorlane::ToU16(maximum) + u".");
  }
}

}  // namespace Program
