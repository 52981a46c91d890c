/*
 * Merges imported TOTP entries into s_entries and builds the status line that reports the result.
 * MergeImportedEntries takes the imports in order and keeps a map from secret bytes to vault
 * position, so duplicates are recognised both against the vault and within the import itself. New
 * secrets are appended, or left out once the vault holds kMaxVaultEntries. Duplicates go to
 * AskOverwrite until an A or K answer fixes the mode for the rest. UnmergedGuard zeroes the
 * secrets of every entry not yet handled when the function is left, including by an exception.
 */
#include "aegis/ImportMerge.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <span>

#include "aegis/AegisImportEntries.h"
#include "console/FormScreen.h"
#include "console/ScreenFrame.h"
#include "platform/Current.h"
#include "platform/Utf16.h"
#include "vault/AppState.h"
#include "vault/VaultContents.h"

namespace Program {
namespace {

using Vorlane::ConsoleColor;
namespace Key = Vorlane::ConsoleKey;

std::span<const std::uint8_t> SecretOf(const TotpEntry& entry) {
  // An entry without a secret buffer gives an empty span, so all such entries share one key and
  // count as duplicates of each other.
  return entry.SecretBytes() ? entry.SecretBytes()->view() : std::span<const std::uint8_t>{};
}

struct SecretLess {
  bool operator()(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) const {
    // Byte-wise lexicographic order, where a shorter prefix sorts first, so two secrets match one
    // key only when both their length and their bytes are equal.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
  }
};

// The position of the first entry of s_entries holding each secret. The keys
// view the entries' own buffers (no copy of a secret is made), so a key must
// leave the index before its buffer is zeroed.
using SecretIndex = std::map<std::span<const std::uint8_t>, std::size_t, SecretLess>;

SecretIndex IndexSecrets() {
  SecretIndex index;
  // emplace keeps an existing key, so when the vault already holds equal secrets the earliest
  // position is the one indexed.
  for (std::size_t i = 0; i < s_entries.size(); ++i) index.emplace(SecretOf(s_entries[i]), i);
  return index;
}

void WriteIdentity(std::u16string_view label, const TotpEntry& entry) {
  Vorlane::Console& console = Vorlane::CurrentConsole();
  console.WriteLine(u"  " + std::u16string(label) + u" : " + std::u16string(entry.Name()));
  if (!Vorlane::IsBlank(entry.Issuer())) console.WriteLine(u"  Issuer   : " + std::u16string(entry.Issuer()));
  if (!Vorlane::IsBlank(entry.AccountName()))
    console.WriteLine(u"  Account  : " + std::u16string(entry.AccountName()));
  console.WriteLine();
}

// Below the header drawn by the question's form.
void DrawDuplicateQuestion(const TotpEntry& existing, const TotpEntry& imported) {
  Vorlane::Console& console = Vorlane::CurrentConsole();
  console.SetForegroundColor(ConsoleColor::Yellow);
  console.WriteLine(u"  A TOTP entry with the same secret already exists.");
  console.ResetColor();
  console.WriteLine();
  WriteIdentity(u"Existing", existing);
  WriteIdentity(u"Imported", imported);
  console.WriteLine(u"  [O] Overwrite this duplicate");
  console.WriteLine(u"  [S] Skip this duplicate");
  console.WriteLine(u"  [A] Overwrite all remaining duplicates");
  console.WriteLine(u"  [K] Skip all remaining duplicates");
  console.WriteLine();
  console.Write(u"  Select: ");
}

// Maps a capital letter onto the key codes counted from Key::A; for example, 'O' gives Key::A +
// 14.
constexpr int LetterKey(char16_t letter) { return Key::A + (letter - u'A'); }

// Asks about one duplicate; true to overwrite it. A or K also change the mode.
bool AskOverwrite(const TotpEntry& existing, const TotpEntry& imported, DuplicateMode& mode) {
  const FormScreen form(u"Import - Duplicate TOTP");
  DrawDuplicateQuestion(existing, imported);
  // Any key other than O, S, Esc, A or K is ignored, and the question stays open.
  for (;;) {
    const int key = ReadKeyOnForm().Key;
    if (key == LetterKey(u'O')) return true;
    if (key == LetterKey(u'S') || key == Key::Escape) return false;
    if (key == LetterKey(u'A')) {
      mode = DuplicateMode::OverwriteAll;
      return true;
    }
    if (key == LetterKey(u'K')) {
      mode = DuplicateMode::SkipAll;
      return false;
    }
  }
}

// Zeroes the secrets of the entries not merged yet, however the merge ends.
class UnmergedGuard {
 public:
  explicit UnmergedGuard(std::vector<TotpEntry>& entries) : entries_(entries) {}
  // After Done(i) for the last entry, next_ equals the size, so the subspan is empty; if the loop
  // stops early, the current entry and all later ones are zeroed.
  ~UnmergedGuard() { ZeroSecrets(std::span<const TotpEntry>(entries_).subspan(next_)); }
  UnmergedGuard(const UnmergedGuard&) = delete;
  UnmergedGuard& operator=(const UnmergedGuard&) = delete;
  void Done(std::size_t i) { next_ = i + 1; }

 private:
  std::vector<TotpEntry>& entries_;
  std::size_t next_ = 0;
};

}  // namespace

ImportCounts MergeImportedEntries(std::vector<TotpEntry> imported) {
  ImportCounts counts;
  DuplicateMode mode = DuplicateMode::Ask;
  SecretIndex index = IndexSecrets();
  UnmergedGuard guard(imported);

  for (std::size_t i = 0; i < imported.size(); ++i) {
    TotpEntry& entry = imported[i];
    const auto found = index.find(SecretOf(entry));
    if (found == index.end()) {
      // The limit applies only to new secrets, because an overwrite replaces an entry in place and
      // never grows the vault.
      if (s_entries.size() >= kMaxVaultEntries) {
        entry.SecretBytes()->ZeroInPlace();
        ++counts.leftOutForLimit;
      } else {
        s_entries.push_back(std::move(entry));
        index.emplace(SecretOf(s_entries.back()), s_entries.size() - 1);
        ++counts.added;
      }
      guard.Done(i);
      continue;
    }

    const std::size_t position = found->second;
    bool overwrite = mode == DuplicateMode::OverwriteAll;
    // Besides returning the answer, AskOverwrite may switch mode, which settles every later
    // duplicate without another question.
    if (mode == DuplicateMode::Ask) overwrite = AskOverwrite(s_entries[position], entry, mode);
    if (overwrite) {
      // The key views the old entry's buffer, so it leaves the map before that buffer is zeroed;
      // zeroing first would change a key in place and break the map's ordering.
      index.erase(found);
      s_entries[position].SecretBytes()->ZeroInPlace();
      s_entries[position] = std::move(entry);
      index.emplace(SecretOf(s_entries[position]), position);
      ++counts.overwritten;
    } else {
      entry.SecretBytes()->ZeroInPlace();
      ++counts.skipped;
    }
    guard.Done(i);
  }
  return counts;
}

std::u16string BuildImportStatusText(const ImportCounts& counts, bool automaticSave) {
  std::u16string text = u"Import complete. Added: " + Vorlane::ToU16(counts.added) + u", overwritten: " +
                        Vorlane::ToU16(counts.overwritten) + u", duplicate skipped: " +
                        Vorlane::ToU16(counts.skipped) + u".";
  if (counts.leftOutForLimit > 0)
    text += u" Not added because a vault holds at most " + Vorlane::ToU16(kMaxVaultEntries) + u" entries: " +
            Vorlane::ToU16(counts.leftOutForLimit) + u".";
  // The save suffix is added only when the vault actually changed; skipped and left-out entries
  // alone leave it unchanged.
  if (counts.added + counts.overwritten > 0)
    text += automaticSave ? u" Changes saved." : u" Vault has unsaved changes.";
  return text;
}

}  // namespace Program
