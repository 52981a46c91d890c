/*
 * Prompts shared by the entry dialogues: an algorithm menu that asks until it gets a valid answer,
 * a numbered entry picker on its own form screen, and the status line after a change. The status
 * text is chosen by s_automaticSave, the same flag that decides whether SaveAndReport writes the
 * file.
 */
#include "screens/EntryPrompts.h"

#include <string>

#include "console/Kit.h"
#include "platform/Current.h"
#include "platform/Utf16.h"
#include "vault/AppState.h"

namespace Program {

using Vorlane::ConsoleColor;

namespace {

// Sha1 and any value not named above get the SHA-1 label.
std::u16string_view AlgorithmLabel(TotpAlgorithm algorithm) {
  switch (algorithm) {
    case TotpAlgorithm::Sha256:
      return u"SHA-256";
    case TotpAlgorithm::Sha512:
      return u"SHA-512";
    default:
      return u"SHA-1";
  }
}

}  // namespace

std::optional<TotpAlgorithm> PromptAlgorithm(TotpAlgorithm current, bool editing) {
  Vorlane::Console& console = Vorlane::CurrentConsole();
  console.WriteLine();
  console.WriteLine(u"  Algorithm:");
  console.WriteLine(u"    1. SHA-1");
  console.WriteLine(u"    2. SHA-256");
  console.WriteLine(u"    3. SHA-512");

  // `editing` changes only the word in the brackets; an empty answer returns `current` in both
  // cases.
  std::u16string prompt = editing ? u"  Select [current: " : u"  Select [default: ";
  prompt += AlgorithmLabel(current);
  prompt += u"]: ";

  for (;;) {
    const std::optional<std::u16string> answer = ReadLineOrCancel(prompt);
    if (!answer) return std::nullopt;
    const std::u16string choice = Vorlane::Trim(*answer);
    if (choice.empty()) return current;
    if (choice == u"1") return TotpAlgorithm::Sha1;
    if (choice == u"2") return TotpAlgorithm::Sha256;
    if (choice == u"3") return TotpAlgorithm::Sha512;
    // A wrong answer is answered with this hint and the same prompt again; only Esc leaves without
    // a choice.
    console.SetForegroundColor(ConsoleColor::Yellow);
    console.WriteLine(u"  Choose 1, 2, or 3.");
    console.ResetColor();
  }
}

// Unlike the inline prompt, a bad number is not asked again: it returns nullopt just as Esc does.
std::optional<std::int32_t> PromptForEntryIndex(std::u16string_view action) {
  const FormScreen form(u"Select Entry");
  Vorlane::Console& console = Vorlane::CurrentConsole();
  const auto count = static_cast<std::int64_t>(s_entries.size());
  for (std::int64_t i = 0; i < count; ++i) {
    std::u16string line = u"  " + Vorlane::ToU16(i + 1) + u". ";
    line += s_entries[static_cast<std::size_t>(i)].Name();
    console.WriteLine(line);
  }
  console.WriteLine();

  std::u16string prompt = u"  ";
  prompt += action;
  prompt += u" (1-" + Vorlane::ToU16(count) + u", 0 or ESC to cancel): ";
  const std::optional<std::u16string> answer = ReadLineOrCancel(prompt);
  if (!answer) return std::nullopt;
  std::int32_t number = 0;
  // Example with three entries: " 2 " trims to 2 and gives index 1; "4", "0" or "x" give nullopt.
  if (!Vorlane::TryParseInt32(Vorlane::Trim(*answer), number) || number < 1 || number > count) return std::nullopt;
  return number - 1;
}

void ShowChangeStatus(std::u16string_view savedText, std::u16string_view unsavedText) {
  if (s_automaticSave)
    ShowStatus(savedText, ConsoleColor::Green, 500);
  else
    ShowStatus(unsavedText, ConsoleColor::Yellow, 500);
}

}  // namespace Program
