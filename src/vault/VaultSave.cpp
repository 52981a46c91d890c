#include "crypto/ConstantTime.h"
#include "crypto/Sha256.h"
#include "platform/Errors.h"
#include "platform/FileSystem.h"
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

  // A vault this run has on disk is replaced only while it is still the
  // file this run read or wrote: another window or program may have saved
  // over it, and replacing theirs would silently lose what they wrote. A
  // vault not yet on disk replaces nothing. A link at the vault's name is
  // followed, so a vault kept in another folder stays there.
  Vorlane::ReplaceRules rules;
  rules.followLink = s_vaultFileStamp.has_value();
  rules.mayReplace = s_vaultFileStamp.has_value();
  rules.expected = s_vaultFileStamp ? &s_vaultFileStamp->file : nullptr;
  // Same identity, size and time can still hide a rewrite in place within
  // the file system's time resolution; the bytes settle it.
  rules.unchanged = [](std::u16string_view target) {
    Vorlane::Sha256Stream stream;
    if (!Vorlane::ReadRegularFileInParts(target, s_vaultFileStamp->file.size,
                                         [&](std::span<const std::uint8_t> part) { stream.Update(part); }))
      return false;
    return Vorlane::ConstantTimeEqual(stream.Finish().view(), s_vaultFileStamp->digest.view());
  };
  try {
    VaultFileStamp written;
    written.digest = Vorlane::Sha256(image.view());
    written.file = Vorlane::WriteFileAtomically(s_vaultPath, image.view(), rules);
    s_vaultFileStamp = std::move(written);
  } catch (const Vorlane::FileChangedError&) {
    throw Vorlane::FileChangedError(std::u16string(kVaultChangedMessage));
  }
}

}  // namespace Program
