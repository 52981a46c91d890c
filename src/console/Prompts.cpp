#include "console/Prompts.h"

#include <algorithm>
#include <functional>
#include <string>
#include <utility>

#include "console/FormScreen.h"
#include "platform/Current.h"
#include "platform/TypedText.h"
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
  console.ResetColor();
}

// One line typed after the prompt: Esc (nullopt) and Enter end it on a new
// line, Backspace takes back the last character (both units of a pair),
// other control characters are ignored. `echo` shows each unit kept in one
// cell, so a character takes back as many cells as it has units. On a form,
// a new size writes the form again, this prompt and its echo included.
// With `echoRoom`, the echo is held to the room it gives.
template <typename Buffer, typename Echo, typename ReadKey>
std::optional<Buffer> ReadEchoedLine(std::u16string_view prompt, Echo echo, ReadKey readKey,
                                     const std::function<std::size_t()>& echoRoom = {}) {
  Vorlane::Console& console = Vorlane::CurrentConsole();
  WritePrompt(console, prompt);
  Buffer buffer;
  for (;;) {
    const Vorlane::KeyInfo key = readKey(std::u16string_view(buffer.data(), buffer.size()));
    if (key.Key == Key::Escape) {
      console.WriteLine();
      return std::nullopt;
    }
    if (key.Key == Key::Enter) {
      console.WriteLine();
      return std::optional<Buffer>(std::move(buffer));
    }
    if (key.Key == Key::Backspace) {
      const std::size_t before = buffer.size();
      Vorlane::RemoveLastCharacter(buffer);
      EraseHeld(before, buffer.size(), echoRoom);
      continue;
    }
    if (Vorlane::IsControl(key.KeyChar)) continue;
    buffer.push_back(key.KeyChar);
    if (echoRoom) {
      EchoHeld(key.KeyChar, buffer.size(), echoRoom);
    } else {
      echo(console, key.KeyChar);
    }
  }
}

void EchoTyped(Vorlane::Console& console, char16_t typed) { console.Write(std::u16string_view(&typed, 1)); }

Vorlane::KeyInfo ReadKeyOnFormIgnoringTyped(std::u16string_view /*typed*/) { return ReadKeyOnForm(); }

}  // namespace

void EraseEcho(std::size_t cells) {
  Vorlane::Console& console = Vorlane::CurrentConsole();
  for (std::size_t i = 0; i < cells; ++i) console.Backspace();
  if (cells == 0) return;
  console.Write(std::u16string(cells, u' '));
  for (std::size_t i = 0; i < cells; ++i) console.Backspace();
}

void EchoHeld(char16_t unit, std::size_t length, const std::function<std::size_t()>& echoRoom) {
  if (!echoRoom || length <= echoRoom()) Vorlane::CurrentConsole().Write(std::u16string_view(&unit, 1));
}

void EraseHeld(std::size_t before, std::size_t after, const std::function<std::size_t()>& echoRoom) {
  const std::size_t room = echoRoom ? echoRoom() : before;
  EraseEcho(std::min(before, room) - std::min(after, room));
}

std::optional<std::u16string> ReadLineOrCancel(std::u16string_view prompt) {
  return ReadLineOrCancel(prompt, ReadKeyOnFormIgnoringTyped);
}

std::optional<std::u16string> ReadLineOrCancel(std::u16string_view prompt,
                                               const std::function<Vorlane::KeyInfo(std::u16string_view)>& readKey,
                                               const std::function<std::size_t()>& echoRoom) {
  const std::optional<Vorlane::SecureChars> line =
      ReadEchoedLine<Vorlane::SecureChars>(prompt, EchoTyped, readKey, echoRoom);
  if (!line) return std::nullopt;
  return std::u16string(line->begin(), line->end());
}

std::optional<Vorlane::SecureChars> ReadSecretLineOrCancel(std::u16string_view prompt) {
  return ReadEchoedLine<Vorlane::SecureChars>(prompt, EchoTyped, ReadKeyOnFormIgnoringTyped);
}

std::optional<Vorlane::SecureChars> ReadPassword(std::u16string_view prompt) {
  // The wiping allocator zeroes every block the buffer outgrows and the
  // destructor zeroes the rest, whichever way the line is left.
  return ReadEchoedLine<Vorlane::SecureChars>(prompt,
                                              [](Vorlane::Console& console, char16_t) { console.Write(u"*"); },
                                              ReadKeyOnFormIgnoringTyped);
}

std::optional<bool> PromptYesNo(std::u16string_view prompt) {
  Vorlane::Console& console = Vorlane::CurrentConsole();
  for (;;) {
    WritePrompt(console, prompt);
    const Vorlane::KeyInfo key = ReadKeyOnForm();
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
