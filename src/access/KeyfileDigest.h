#pragma once
// The keyfile rule shared by unlocking and the keyfile dialogs: what counts
// as a keyfile and how its digest is taken. A keyfile is any regular file
// other than the vault itself; only the SHA-256 digest of its whole content
// is used.
#include <string>
#include <string_view>

#include "platform/SecureBuffer.h"

namespace Program {

// Refusals of the vault file (and, in the dialogs that set up a keyfile, of
// the file a save writes first) in the words the prompts show.
inline constexpr std::u16string_view kKeyfileIsVaultMessage = u"The vault file itself cannot be used as its keyfile.";
inline constexpr std::u16string_view kKeyfileIsVaultTempMessage =
    u"The vault's temporary save file cannot be used as its keyfile.";
inline constexpr std::u16string_view kKeyfileOverwritesVaultMessage = u"The keyfile cannot overwrite the vault file.";
inline constexpr std::u16string_view kKeyfileOverwritesVaultTempMessage =
    u"The keyfile cannot overwrite the vault's temporary save file.";

enum class VaultFileClash { None, VaultFile, VaultTempFile };

// Whether an absolute path names the vault: the same path, or another name
// for the same file (a link; device and inode compared). With
// `includeTempFile`, a name of the vault's temporary save files
// ("<vault>.<16 hex>.tmp" beside the file a link at the vault's name ends
// at) is refused too: the next save clears such a file as a leftover of a
// failed save, so a keyfile kept there would be lost and lock the vault
// for good.
// A blank vaultPath (no vault chosen yet) clashes with nothing. Raises
// IoError only for a vault path no file can have.
VaultFileClash FindVaultFileClash(std::u16string_view absolutePath, std::u16string_view vaultPath,
                                  bool includeTempFile);

// SHA-256 over the whole content of a regular file, read as a stream:
// 32 bytes. An empty file is a valid keyfile. Anything else (missing, a
// folder, a FIFO or device, no access) raises IoError without blocking.
Vorlane::SecureBytes ComputeKeyfileDigest(std::u16string_view path);

enum class KeyfileOutcome {
  Digest,         // `digest` holds the 32 bytes
  Blank,          // nothing but white space or quotes was typed
  VaultFile,      // the vault itself (kKeyfileIsVaultMessage)
  VaultTempFile,  // a vault temporary name (kKeyfileIsVaultTempMessage), only when asked to refuse it
  Unreadable,     // `errorMessage` says why; shown after "Could not read keyfile: "
};

struct KeyfileDigestResult {
  KeyfileOutcome outcome = KeyfileOutcome::Blank;
  Vorlane::SecureBytes digest;
  std::u16string errorMessage;
};

// The whole rule on one typed answer, checks in this order: trim and unquote
// (blank), make absolute, compare with the vault, take the digest. The
// caller owns and wipes the digest. Never raises for a file-system reason.
KeyfileDigestResult TakeKeyfileDigest(std::u16string_view typedText, std::u16string_view vaultPath,
                                      bool refuseVaultTempFile = false);

}  // namespace Program
