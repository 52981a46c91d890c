/*
 * Add, modify and delete dialogues that change s_entries in memory and then hand the outcome to
 * SaveAndReport. Each reads its fields through cancellable prompts; a prompt that returns nothing
 * ends the dialogue with the vault untouched. Secrets are read into SecureChars, normalised, then
 * checked as Base32 and against a decoded-length limit before any entry is built or changed. A
 * failed automatic save is shown instead of the status, and the change stays in memory.
 */
#include "screens/EntryEditing.h"

#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "console/Kit.h"
#include "platform/Current.h"
#include "platform/Errors.h"
#include "platform/Utf16.h"
#include "screens/EntryPrompts.h"
#include "totp/Base32.h"
#include "totp/TotpEntry.h"
#include "vault/AppState.h"
#include "vault/VaultContents.h"
#include "vault/VaultFile.h"

namespace Program {

using Vorlane::ConsoleColor;

namespace {

// A vault beyond the reader's limits could be saved but never opened again,
// so such an entry is refused while it is typed.
constexpr std::u16string_view kTooManyEntries = u"The vault already holds the maximum of 100000 entries.";
constexpr std::u16string_view kSecretTooLong = u"The secret is too long (at most 1024 bytes).";

// How many bytes a cleaned secret that passed IsValidSecret decodes to:
// five bits per character, trailing "=" ignored, leftover bits dropped.
std::size_t DecodedLength(std::u16string_view cleaned) {
  // Example: "MZXW6===" drops three "=" to 5 characters, 25 bits, so 25 / 8 = 3 bytes; "ABCDEFGH"
  // gives 40 bits, 5 bytes.
  std::size_t characters = cleaned.size();
  while (characters > 0 && cleaned[characters - 1] == u'=') --characters;
  return characters * 5 / 8;
}

// Borrows the buffer's storage with no copy, so the view is valid only while `chars` lives.
std::u16string_view View(const Vorlane::SecureChars& chars) { return {chars.data(), chars.size()}; }

// Works on the cleaned text, so an oversize secret is refused before it is ever decoded.
bool SecretTooLong(std::u16string_view cleaned) {
  return DecodedLength(cleaned) > static_cast<std::size_t>(kMaxSecretLength);
}

void WriteHint(std::u16string_view text) {
  Vorlane::Console& console = Vorlane::CurrentConsole();
  console.SetForegroundColor(ConsoleColor::DarkGray);
  console.WriteLine(text);
  console.ResetColor();
}

// A cancel passes through as nullopt; an answer of only white space becomes empty, which callers
// read as "left empty" or "keep".
std::optional<std::u16string> ReadTrimmed(std::u16string_view prompt) {
  std::optional<std::u16string> answer = ReadLineOrCancel(prompt);
  if (answer) *answer = Vorlane::Trim(*answer);
  return answer;
}

// The current value as a Modify prompt shows it.
std::u16string ShownValue(std::u16string_view value) {
  // A value of only white space is also shown as "empty".
  return Vorlane::IsBlank(value) ? u"empty" : std::u16string(value);
}

// The change is already in memory. With automatic save on it is written
// now; a save that fails is reported instead of the status (which would
// claim a save) and the change stays in memory for a later save.
void SaveAndReport(std::u16string_view savedText, std::u16string_view unsavedText) {
  // With automatic save off nothing is written here, and the status says the vault has unsaved
  // changes.
  if (s_automaticSave) {
    try {
      SaveVault();
    } catch (const std::exception& e) {
      // Returning here skips the status, which would claim a save that did not happen.
      ShowErrorAndWait(Vorlane::ErrorMessage(e));
      return;
    }
  }
  ShowChangeStatus(savedText, unsavedText);
}

}  // namespace

void AddEntry() {
  const FormScreen form(u"Add TOTP Entry");
  Vorlane::Console& console = Vorlane::CurrentConsole();
  // Checked before any prompt, so a full vault costs the user no typing.
  if (s_entries.size() >= kMaxVaultEntries) {
    ShowErrorAndWait(kTooManyEntries);
    return;
  }
  WriteHint(u"  ESC cancels at any prompt.");
  WriteHint(u"  Press ENTER on optional fields to leave them empty/default.");
  console.WriteLine();

  std::optional<std::u16string> name = ReadTrimmed(u"  Display name *: ");
  if (!name) return;
  // Only the name is required; issuer, account and notes may stay empty.
  if (name->empty()) {
    ShowErrorAndWait(u"Display name is required.");
    return;
  }
  std::optional<std::u16string> issuer = ReadTrimmed(u"  Issuer / service (e.g. GitHub): ");
  if (!issuer) return;
  std::optional<std::u16string> account = ReadTrimmed(u"  Account / username / email: ");
  if (!account) return;

  const std::optional<Vorlane::SecureChars> secretText = ReadSecretLineOrCancel(u"  Base32 secret *: ");
  if (!secretText) return;
  const Vorlane::SecureChars cleanedChars = NormalizedSecret(View(*secretText));
  const std::u16string_view cleaned = View(cleanedChars);
  if (!IsValidSecret(cleaned)) {
    ShowErrorAndWait(u"A valid Base32 secret is required.");
    return;
  }
  // Comes after IsValidSecret because DecodedLength assumes the characters of a valid secret.
  if (SecretTooLong(cleaned)) {
    ShowErrorAndWait(kSecretTooLong);
    return;
  }

  // false makes the prompt say "default" rather than "current"; SHA-1 is what an empty answer
  // gives.
  const std::optional<TotpAlgorithm> algorithm = PromptAlgorithm(TotpAlgorithm::Sha1, false);
  if (!algorithm) return;
  const std::optional<std::int32_t> digits =
      PromptInteger(u"  Digits [6] (6-10): ", 6, kMinDigits, kMaxDigits);
  if (!digits) return;
  const std::optional<std::int32_t> period =
      PromptInteger(u"  Period seconds [30] (5-300): ", 30, kMinPeriodSeconds, kMaxPeriodSeconds);
  if (!period) return;
  std::optional<std::u16string> notes = ReadTrimmed(u"  Notes: ");
  if (!notes) return;

  // The decoded secret exists only inside wiping buffers from here on.
  s_entries.emplace_back(std::move(*name), std::move(*issuer), std::move(*account),
                         MakeSecret(Base32::Decode(cleaned)), *digits, *period, *algorithm, std::move(*notes));
  // The entry is already in s_entries, so the report covers only whether it reached the file.
  SaveAndReport(u"Entry added and saved.", u"Entry added. Vault has unsaved changes.");
}

void ModifyEntry() {
  if (s_entries.empty()) {
    ShowStatus(u"There are no entries to modify.", ConsoleColor::Yellow, 500);
    return;
  }
  // Returns nullopt for 0, Esc or any answer outside 1 to N alike, so each of these ends the
  // dialogue; otherwise the index lies in 0 to size-1.
  const std::optional<std::int32_t> chosen = PromptForEntryIndex(u"Modify which entry");
  if (!chosen) return;
  const auto index = static_cast<std::size_t>(*chosen);
  // A copy: it holds the very same secret buffer, which matters below.
  const TotpEntry current = s_entries[index];

  const FormScreen form(u"Modify TOTP Entry");
  Vorlane::Console& console = Vorlane::CurrentConsole();
  WriteHint(u"  ENTER keeps the current value. ESC cancels.");
  console.WriteLine();

  const std::optional<std::u16string> name = ReadTrimmed(u"  Display name [" + std::u16string(current.Name()) + u"]: ");
  if (!name) return;
  const std::optional<std::u16string> issuer =
      ReadTrimmed(u"  Issuer / service [" + ShownValue(current.Issuer()) + u"]: ");
  if (!issuer) return;
  const std::optional<std::u16string> account = ReadTrimmed(u"  Account [" + ShownValue(current.AccountName()) + u"]: ");
  if (!account) return;

  const std::optional<Vorlane::SecureChars> secretText = ReadSecretLineOrCancel(u"  New Base32 secret [keep current]: ");
  if (!secretText) return;
  const Vorlane::SecureChars cleanedChars = NormalizedSecret(View(*secretText));
  const std::u16string_view cleaned = View(cleanedChars);
  // An empty secret means "keep current", so validity and length are checked only when something
  // was typed.
  if (!cleaned.empty() && !IsValidSecret(cleaned)) {
    ShowErrorAndWait(u"Invalid Base32 secret.");
    return;
  }
  if (!cleaned.empty() && SecretTooLong(cleaned)) {
    ShowErrorAndWait(kSecretTooLong);
    return;
  }

  const std::optional<TotpAlgorithm> algorithm = PromptAlgorithm(current.Algorithm(), true);
  if (!algorithm) return;
  const std::optional<std::int32_t> digits =
      PromptInteger(u"  Digits [" + Vorlane::ToU16(current.Digits()) + u"] (6-10): ", current.Digits(), kMinDigits,
                    kMaxDigits);
  if (!digits) return;
  const std::optional<std::int32_t> period =
      PromptInteger(u"  Period seconds [" + Vorlane::ToU16(current.PeriodSeconds()) + u"] (5-300): ",
                    current.PeriodSeconds(), kMinPeriodSeconds, kMaxPeriodSeconds);
  if (!period) return;
  const std::optional<std::u16string> notes = ReadTrimmed(u"  Notes [" + ShownValue(current.Notes()) + u"]: ");
  if (!notes) return;

  // Empty text answers stay unset and With keeps the old value, so a text field cannot be cleared
  // from this screen.
  TotpEntry::Changes changes;
  if (!name->empty()) changes.Name = *name;
  if (!issuer->empty()) changes.Issuer = *issuer;
  if (!account->empty()) changes.AccountName = *account;
  if (!notes->empty()) changes.Notes = *notes;
  if (!cleaned.empty()) changes.SecretBytes = MakeSecret(Base32::Decode(cleaned));
  // Always set: the prompts were given the current values, so an empty answer already yields them.
  changes.Digits = *digits;
  changes.PeriodSeconds = *period;
  changes.Algorithm = *algorithm;
  // After this assignment the copy `current` is the only way left to reach a replaced secret's
  // buffer, so it is zeroed through that copy just below.
  s_entries[index] = current.With(changes);

  // Only a replaced secret is zeroed: a kept one is the new entry's own buffer.
  if (changes.SecretBytes) current.SecretBytes()->ZeroInPlace();
  SaveAndReport(u"Entry modified and saved.", u"Entry modified. Vault has unsaved changes.");
}

void DeleteEntry() {
  if (s_entries.empty()) {
    ShowStatus(u"There are no entries to delete.", ConsoleColor::Yellow, 500);
    return;
  }
  // As in ModifyEntry, 0, Esc or an out-of-range number all return here without a message.
  const std::optional<std::int32_t> chosen = PromptForEntryIndex(u"Delete which entry");
  if (!chosen) return;
  const auto index = static_cast<std::size_t>(*chosen);

  const FormScreen form(u"Delete TOTP Entry");
  Vorlane::CurrentConsole().WriteLine(u"  Delete '" + std::u16string(s_entries[index].Name()) + u"'? (Y/N)");
  const Vorlane::KeyInfo key = ReadKeyOnForm();
  // Only the Y key goes on; every other key, Esc included, leaves the entry in place.
  if (key.Key != Vorlane::ConsoleKey::A + ('Y' - 'A')) return;

  // Zeroed while the entry is still reachable; after the erase nothing here can reach its buffer.
  s_entries[index].SecretBytes()->ZeroInPlace();
  s_entries.erase(s_entries.begin() + static_cast<std::ptrdiff_t>(index));
  SaveAndReport(u"Entry deleted and saved.", u"Entry deleted. Vault has unsaved changes.");
}

}  // namespace Program
