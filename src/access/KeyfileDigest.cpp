/*
 * Implements the keyfile rule. TakeKeyfileDigest trims the typed answer and makes it absolute. It
 * then asks FindVaultFileClash whether the path names the vault or one of its temporary save
 * files, and hashes the file only when neither matches. Paths are compared as text first and by
 * file identity after. For temporary names, both the path as given and its link-resolved form are
 * checked against the folder of the resolved vault. Any exception from path handling or hashing
 * becomes an Unreadable outcome carrying its message.
 */
#include "access/KeyfileDigest.h"

#include "crypto/Sha256.h"
#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "platform/GuardedSave.h"
#include "platform/TypedPath.h"
#include "platform/Utf16.h"

namespace Program {
namespace {

bool NamesSameFile(std::u16string_view absolutePath, const std::u16string& target) {
  // Equal text settles the case without a file-system call; SameFile catches another name for the
  // same file.
  return absolutePath == target || Vorlane::SameFile(absolutePath, target);
}

// A save's temporary file beside the vault's file (a link at the vault's
// name is followed, as saves follow it), named as typed or reached through
// a link: the next save would clear it as a leftover.
bool IsVaultTemporaryFile(std::u16string_view absolutePath, const std::u16string& vault) {
  const std::u16string saved = Vorlane::ResolveSymbolicLinks(vault);
  // The typed name and its resolved form are both tried, so a link that ends at a temporary save
  // file is refused as well as the temporary name itself.
  for (const std::u16string& candidate : {std::u16string(absolutePath), Vorlane::ResolveSymbolicLinks(absolutePath)}) {
    if (!Vorlane::IsTemporarySaveName(Vorlane::GetFileName(candidate), Vorlane::GetFileName(saved))) continue;
    const std::u16string folder = Vorlane::GetDirectoryName(candidate);
    const std::u16string savedFolder = Vorlane::GetDirectoryName(saved);
    // Folders are matched by text or by identity, so a folder reached under another name still
    // counts as the vault's.
    if (folder == savedFolder || Vorlane::SameFile(folder, savedFolder)) return true;
  }
  return false;
}

}  // namespace

VaultFileClash FindVaultFileClash(std::u16string_view absolutePath, std::u16string_view vaultPath,
                                  bool includeTempFile) {
  // No vault chosen yet, so nothing can clash.
  if (Vorlane::IsBlank(vaultPath)) return VaultFileClash::None;
  const std::u16string vault = Vorlane::MakeAbsolutePath(vaultPath);
  if (NamesSameFile(absolutePath, vault)) return VaultFileClash::VaultFile;
  if (includeTempFile && IsVaultTemporaryFile(absolutePath, vault)) return VaultFileClash::VaultTempFile;
  return VaultFileClash::None;
}

Vorlane::SecureBytes ComputeKeyfileDigest(std::u16string_view path) { return Vorlane::Sha256OfRegularFile(path); }

KeyfileDigestResult TakeKeyfileDigest(std::u16string_view typedText, std::u16string_view vaultPath,
                                      bool refuseVaultTempFile) {
  KeyfileDigestResult result;
  const std::u16string unquoted = Vorlane::TrimTypedPath(typedText);
  if (Vorlane::IsBlank(unquoted)) {
    result.outcome = KeyfileOutcome::Blank;
    return result;
  }
  // One guard covers making the path absolute, the clash checks and the hashing, so any of them
  // failing ends in Unreadable rather than an exception.
  try {
    const std::u16string path = Vorlane::MakeAbsolutePath(unquoted);
    switch (FindVaultFileClash(path, vaultPath, refuseVaultTempFile)) {
      case VaultFileClash::VaultFile:
        result.outcome = KeyfileOutcome::VaultFile;
        return result;
      case VaultFileClash::VaultTempFile:
        result.outcome = KeyfileOutcome::VaultTempFile;
        return result;
      case VaultFileClash::None:
        break;
    }
    result.digest = ComputeKeyfileDigest(path);
    result.outcome = KeyfileOutcome::Digest;
  } catch (const std::exception& error) {
    result.outcome = KeyfileOutcome::Unreadable;
    result.errorMessage = Vorlane::ErrorMessage(error);
  }
  return result;
}

}  // namespace Program
