#include "vault/AppState.h"

namespace Program {

std::vector<TotpEntry> s_entries;
std::optional<Vorlane::SecureBytes> s_activeKeyfileHash;
std::optional<Vorlane::SecureChars> s_vaultPassword;
std::u16string s_settingsDirectory;
std::u16string s_vaultLocationFile;
std::u16string s_vaultPath;
std::u16string s_vaultName;
std::optional<Vorlane::FileStamp> s_vaultFileStamp;

bool s_hideCodes = false;
bool s_expirationSound = false;
bool s_automaticSave = true;

bool s_showIssuer = false;
bool s_showAccount = false;
bool s_showCountdown = false;
bool s_showProgressBar = true;
bool s_showNote = false;

bool s_keyfileEnabled = false;
bool s_rememberVaultLocation = true;

}  // namespace Program
