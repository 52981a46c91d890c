#include <optional>
#include <utility>

#include "crypto/ConstantTime.h"
#include "crypto/Sha256.h"
#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "platform/GuardedSave.h"
#include "platform/Utf16.h"
#include "vault/AppState.h"
#include "vault/EncryptionEngine.h"
#include "vault/VaultContents.h"
#include "vault/VaultFile.h"

namespace Program {
namespace {

[[noreturn]] void RefuseEntry(std::size_t index, std::u16string_view problem) {
  throw Vorlane::InvalidOperationError(u"The vault cannot be saved: entry " +
                                       Vorlane::ToU16(static_cast<std::int64_t>(index) + 1) + u" " +
                                       std::u16string(problem));
}

// A vault that its own reader refuses would lock the user out of it, so a
// state beyond the reader's limits (a long secret carried over from an old
// schema, say) is refused here instead of written.
void CheckStateWithinLimits() {
  if (Vorlane::IsBlank(s_vaultName) || s_vaultName.size() > kMaxVaultNameLength)
    throw Vorlane::InvalidOperationError(
        u"The vault cannot be saved: its name must be 1 to 100 characters and not blank.");
  if (s_entries.size() > kMaxVaultEntries)
    throw Vorlane::InvalidOperationError(u"The vault cannot be saved: it holds more than 100000 entries.");
  for (std::size_t i = 0; i < s_entries.size(); ++i) {
    const TotpEntry& entry = s_entries[i];
    const std::size_t secretLength = entry.SecretBytes() ? entry.SecretBytes()->size() : 0;
    if (Vorlane::IsBlank(entry.Name())) RefuseEntry(i, u"has no name.");
    if (secretLength < 1 || secretLength > static_cast<std::size_t>(kMaxSecretLength))
      RefuseEntry(i, u"has a secret of " + Vorlane::ToU16(static_cast<std::int64_t>(secretLength)) +
                         u" bytes; secrets must be 1 to 1024 bytes.");
    if (entry.Digits() < kMinDigits || entry.Digits() > kMaxDigits)
      RefuseEntry(i, u"has " + Vorlane::ToU16(entry.Digits()) + u" digits; codes must have 6 to 10.");
    if (entry.PeriodSeconds() < kMinPeriodSeconds || entry.PeriodSeconds() > kMaxPeriodSeconds)
      RefuseEntry(i, u"has a period of " + Vorlane::ToU16(entry.PeriodSeconds()) +
                         u" seconds; periods must be 5 to 300 seconds.");
    const auto algorithm = static_cast<std::int32_t>(entry.Algorithm());
    if (algorithm < 0 || algorithm > kMaxAlgorithm) RefuseEntry(i, u"has an unknown algorithm.");
  }
}

std::function<bool()>& OverwriteQuestion() {
  static std::function<bool()> ask;
  return ask;
}

// The SHA-256 of a vault file's bytes; none for a file larger than any
// vault, which no run of this program read or wrote.
std::optional<Vorlane::SecureBytes> DigestOfFile(std::u16string_view path) {
  Vorlane::Sha256Stream stream;
  if (!Vorlane::ReadRegularFileInParts(path, kMaxVaultFileBytes,
                                       [&](std::span<const std::uint8_t> part) { stream.Update(part); }))
    return std::nullopt;
  return stream.Finish();
}

bool SameDigest(const std::optional<Vorlane::SecureBytes>& a, const std::optional<Vorlane::SecureBytes>& b) {
  return a && b && Vorlane::ConstantTimeEqual(a->view(), b->view());
}

}  // namespace

void SaveVault() {
  if (!s_vaultPassword) throw Vorlane::InvalidOperationError(u"Vault is not unlocked.");
  CheckStateWithinLimits();

  const std::u16string folder = Vorlane::GetDirectoryName(s_vaultPath);
  if (!Vorlane::IsBlank(folder)) Vorlane::CreateDirectories(folder, 0700);

  // Both buffers wipe themselves however the rest ends.
  Vorlane::SecureBytes contents = BuildVaultPlaintext();
  if (s_keyfileEnabled && !s_activeKeyfileHash)
    throw Vorlane::InvalidOperationError(u"Keyfile protection is enabled but no keyfile is loaded.");
  const std::span<const std::uint8_t> digest =
      s_keyfileEnabled ? s_activeKeyfileHash->view() : std::span<const std::uint8_t>{};
  Vorlane::SecureBytes image = EncryptionEngine::Encrypt(contents.view(), s_vaultPassword->view(), digest);
  contents.Wipe();
  if (image.size() > kMaxVaultFileBytes)
    throw Vorlane::InvalidOperationError(u"The vault cannot be saved: it would be larger than the " +
                                         Vorlane::ToU16(static_cast<std::int64_t>(kMaxVaultFileBytes >> 20)) +
                                         u" MiB a vault file may hold.");

  // Whatever holds the lock, a file is replaced only when it holds the
  // bytes this run last saw there, or bytes the user chose to overwrite.
  // The user is asked with the lock let go, so another window's save never
  // waits on an answer; should the file change again meanwhile, the user
  // is asked again about the new bytes.
  // Every window of this user takes the lock in the user's own data
  // folder, whatever the vault file's mode or file system.
  Vorlane::SaveRules rules;
  rules.lockFolder = s_settingsDirectory;
  std::optional<Vorlane::SecureBytes> overwritable;
  // A file too large to be a vault has no digest to agree to; a yes to it
  // overwrites whatever is found too large next time round.
  bool overwriteOversized = false;
  for (;;) {
    std::optional<Vorlane::SecureBytes> found;
    const Vorlane::GuardedSaveOutcome outcome = Vorlane::SaveFileGuarded(
        s_vaultPath, image.view(),
        [&](std::u16string_view target) {
          if (!s_vaultFileDigest) throw Vorlane::FileExistsError(u"'" + std::u16string(target) + u"' already exists.");
          found = DigestOfFile(target);
          return SameDigest(found, s_vaultFileDigest) || SameDigest(found, overwritable) ||
                 (!found && overwriteOversized);
        },
        rules);
    if (outcome != Vorlane::GuardedSaveOutcome::Declined) break;
    if (!OverwriteQuestion() || !OverwriteQuestion()())
      throw VaultChangedError(std::u16string(kChangesNotSavedMessage));
    overwriteOversized = !found;
    overwritable = std::move(found);
  }
  s_vaultFileDigest = Vorlane::Sha256(image.view());
}

std::function<bool()> ExchangeOverwriteQuestion(std::function<bool()> ask) {
  return std::exchange(OverwriteQuestion(), std::move(ask));
}

}  // namespace Program
