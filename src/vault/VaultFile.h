#pragma once
// The open vault on disk: saving the application state, and the quick
// signature test that vault lists filter by.
#include <string>
#include <string_view>

namespace Program {

inline constexpr std::u16string_view kVaultChangedMessage =
    u"The vault file was changed by another program since it was opened; your changes are kept here but not saved.";

// Writes the application state to s_vaultPath as a new vault file, through
// "<path>.tmp" and a rename, so a failure leaves the previous file intact.
// Refuses (InvalidOperationError, nothing written) when no vault is
// unlocked, when keyfile protection is on without a digest, and when the
// state holds something the reader would refuse. Writes nothing and raises
// FileChangedError (kVaultChangedMessage) when the file on disk is no
// longer the one s_vaultFileStamp records, and FileExistsError when there
// is no stamp (a new vault) and something is at the path; the state is
// unchanged either way. On success s_vaultFileStamp describes the new file.
void SaveVault();

// Whether the file begins with the vault magic and version 2 or 3. Answers
// false for anything that is not a regular file, without blocking on it;
// errors of opening or reading it are raised.
bool HasVorlaneSignature(std::u16string_view path);

// The same answer, or false on any error.
bool HasVorlaneSignatureSafe(std::u16string_view path) noexcept;

}  // namespace Program
