#pragma once
// The open vault on disk: saving the application state, and the quick
// signature test that vault lists filter by.
#include <functional>
#include <string>
#include <string_view>

#include "platform/Errors.h"

namespace Program {

// What a save says when the user keeps another program's vault file.
inline constexpr std::u16string_view kChangesNotSavedMessage = u"Your changes are kept here but not saved.";

// A save found bytes in the vault file that this run neither read nor
// wrote, and the user kept them.
class VaultChangedError : public Vorlane::IoError {
 public:
  using Vorlane::IoError::IoError;
};

// Writes the application state to s_vaultPath as a new vault file, through
// a temporary file of this save's own and a rename, so a failure leaves the
// previous file intact and another window's save cannot mix with this one.
// Refuses (InvalidOperationError, nothing written) when no vault is
// unlocked, when keyfile protection is on without a digest, and when the
// state holds something the reader would refuse.
// - The file is replaced while it holds the bytes s_vaultFileDigest
//   records; time stamps, modes and a new inode do not matter. A file that
//   is gone is written again as a new one.
// - When it holds other bytes, the question installed with
//   ExchangeOverwriteQuestion is asked (outside the save's lock): yes
//   overwrites them; no, or no question installed, writes nothing and
//   raises VaultChangedError (kChangesNotSavedMessage).
// - With no digest (a vault being created), anything at the path ends the
//   save with FileExistsError.
// The application state is unchanged by a failure. On success
// s_vaultFileDigest is the digest of the bytes written.
void SaveVault();

// Installs the question a save asks when the vault file holds bytes this
// run did not write (true: overwrite them); returns the one it replaced.
std::function<bool()> ExchangeOverwriteQuestion(std::function<bool()> ask);

// Whether the file begins with the vault magic and version 2 or 3. Answers
// false for anything that is not a regular file, without blocking on it;
// errors of opening or reading it are raised.
bool HasVorlaneSignature(std::u16string_view path);

// The same answer, or false on any error.
bool HasVorlaneSignatureSafe(std::u16string_view path) noexcept;

}  // namespace Program
