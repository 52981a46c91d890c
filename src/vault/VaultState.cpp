// Closing a vault and the wiping it relies on; the one password comparison.
#include "crypto/ConstantTime.h"
#include "platform/Utf16.h"
#include "vault/AppState.h"

namespace Program {

// Zeroes every secret and prepared key before the list drops its entries, so no key material is
// left in freed memory.
void ClearEntriesSecurely() noexcept {
  for (const TotpEntry& entry : s_entries) {
    if (entry.SecretBytes() && !entry.SecretBytes()->empty()) entry.SecretBytes()->ZeroInPlace();
    entry.WipePreparedKey();
  }
  s_entries.clear();
}

void ClearActiveKeyfileHash() noexcept {
  if (!s_activeKeyfileHash) return;
  s_activeKeyfileHash->ZeroInPlace();
  s_activeKeyfileHash.reset();
}

void UnloadVault() noexcept {
  if (s_vaultPassword) {
    s_vaultPassword->ZeroInPlace();
    s_vaultPassword.reset();
  }
  ClearEntriesSecurely();
  s_vaultName.clear();
  s_vaultPath.clear();
  s_vaultFileDigest.reset();
  // Empty braces restore the defaults a fresh run starts with.
  SetVaultSettings({});
  s_keyfileEnabled = false;
  ClearActiveKeyfileHash();
}

// Converts both passwords to UTF-8 and compares them with ConstantTimeEqual, wiping both converted
// copies before returning.
bool PasswordsEqual(std::span<const char16_t> first, std::span<const char16_t> second) {
  Vorlane::SecureBytes a = Vorlane::Utf16ToUtf8Secure(first);
  Vorlane::SecureBytes b = Vorlane::Utf16ToUtf8Secure(second);
  const bool equal = Vorlane::ConstantTimeEqual(a.view(), b.view());
  a.Wipe();
  b.Wipe();
  return equal;
}

}  // namespace Program
