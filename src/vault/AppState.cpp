/*
 * Defines the single process-wide vault state that the header declares, plus four functions that
 * copy the settings flags out to and back from VaultSettings and TotpLineFields values. The vault
 * flags and the line flags take their start-up values from a default-constructed struct of each
 * kind, so each struct's own defaults decide them.
 */
#include "vault/AppState.h"

namespace Program {

std::vector<TotpEntry> s_entries;
std::optional<Vorlane::SecureBytes> s_activeKeyfileHash;
std::optional<Vorlane::SecureChars> s_vaultPassword;
std::u16string s_settingsDirectory;
std::u16string s_vaultLocationFile;
std::u16string s_vaultPath;
std::u16string s_vaultName;
std::optional<Vorlane::SecureBytes> s_vaultFileDigest;

// A default VaultSettings is built and read one member at a time, so these three flags start equal
// to a fresh settings value.
bool s_hideCodes = VaultSettings{}.hideCodes;
bool s_expirationSound = VaultSettings{}.expirationSound;
bool s_automaticSave = VaultSettings{}.automaticSave;

bool s_showIssuer = TotpLineFields{}.showIssuer;
bool s_showAccount = TotpLineFields{}.showAccount;
bool s_showCountdown = TotpLineFields{}.showCountdown;
bool s_showProgressBar = TotpLineFields{}.showProgressBar;
bool s_showNote = TotpLineFields{}.showNote;

// Keyfile protection starts off; the remember flag starts from a compile-time constant.
bool s_keyfileEnabled = false;
bool s_rememberVaultLocation = kRememberVaultLocationAtStart;

// The braces fill VaultSettings' members in their declared order, so the three flags must stay in
// that order here.
VaultSettings CurrentVaultSettings() noexcept { return {s_hideCodes, s_expirationSound, s_automaticSave}; }

void SetVaultSettings(const VaultSettings& settings) noexcept {
  s_hideCodes = settings.hideCodes;
  s_expirationSound = settings.expirationSound;
  s_automaticSave = settings.automaticSave;
}

TotpLineFields CurrentLineFields() noexcept {
  return {s_showIssuer, s_showAccount, s_showCountdown, s_showProgressBar, s_showNote};
}

void SetLineFields(const TotpLineFields& fields) noexcept {
  s_showIssuer = fields.showIssuer;
  s_showAccount = fields.showAccount;
  s_showCountdown = fields.showCountdown;
  s_showProgressBar = fields.showProgressBar;
  s_showNote = fields.showNote;
}

}  // namespace Program
