#pragma once
// The application state: the open vault and the settings of this run. One
// per process, shared by every flow on the program's single thread. The
// password copy and the keyfile digest are the state's own wiping buffers.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/SecureBuffer.h"
#include "totp/TotpEntry.h"
#include "vault/Settings.h"

namespace Program {

// The open vault's entries in display order.
extern std::vector<TotpEntry> s_entries;
// SHA-256 of the open vault's keyfile, held while keyfile protection is on.
extern std::optional<Vorlane::SecureBytes> s_activeKeyfileHash;
// The open vault's master password; absent while no vault is unlocked.
extern std::optional<Vorlane::SecureChars> s_vaultPassword;
// The per-user folder and the remembered-locations file in it; set once at
// start-up by the remembered-locations code.
extern std::u16string s_settingsDirectory;
extern std::u16string s_vaultLocationFile;
// Full path of the open vault's file (or of the vault being unlocked).
extern std::u16string s_vaultPath;
// The name stored inside the vault.
extern std::u16string s_vaultName;
// SHA-256 of the vault file's bytes as this run last read or wrote them:
// a save replaces a file holding other bytes only when the user says so.
// Absent until the open vault has been on disk (a vault being created),
// when a save may replace nothing.
extern std::optional<Vorlane::SecureBytes> s_vaultFileDigest;

// Vault settings, stored in the vault contents.
extern bool s_hideCodes;
extern bool s_expirationSound;
extern bool s_automaticSave;

// What a TOTP line shows; stored in the vault contents as bits 0 to 4.
extern bool s_showIssuer;
extern bool s_showAccount;
extern bool s_showCountdown;
extern bool s_showProgressBar;
extern bool s_showNote;

// The open vault is keyfile-protected: a save passes the digest exactly
// while this is on.
extern bool s_keyfileEnabled;
// The open vault's path belongs in the remembered-locations file.
extern bool s_rememberVaultLocation;

// The settings above as values, and back.
VaultSettings CurrentVaultSettings() noexcept;
void SetVaultSettings(const VaultSettings& settings) noexcept;
TotpLineFields CurrentLineFields() noexcept;
void SetLineFields(const TotpLineFields& fields) noexcept;

// Closes the vault: wipes the password copy, the entries' secrets and the
// digest, and puts the vault settings back to their start-up values. Keeps
// the TOTP-line flags, the remember flag and the per-user paths. Safe to
// call any time.
void UnloadVault() noexcept;

// Zeroes every entry's secret in place (seen through every record sharing
// it), frees their prepared HMAC keys (zeroed as they go) and empties
// s_entries.
void ClearEntriesSecurely() noexcept;

// Zeroes and drops the keyfile digest, if one is held.
void ClearActiveKeyfileHash() noexcept;

// Whether two passwords are the same, compared as UTF-8 in fixed time, with
// no normalisation. Leaves both arrays unchanged.
bool PasswordsEqual(std::span<const char16_t> first, std::span<const char16_t> second);

}  // namespace Program
