#include "access/KeyfileProtection.h"

#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "access/KeyfileDialogs.h"
#include "console/Popups.h"
#include "console/StatusScreens.h"
#include "platform/Errors.h"
#include "vault/AppState.h"
#include "vault/VaultFile.h"

namespace Program {

using Vorlane::ConsoleColor;

namespace {

constexpr std::u16string_view kDisableTitle = u"DISABLE KEYFILE";

// A no at the question about another program's vault file wrote nothing,
// and the switch is undone: saying the save failed, or that changes were
// kept, would tell the user the wrong thing.
std::u16string SaveFailureText(const std::exception& error, std::u16string_view failurePrefix,
                               std::u16string_view switchedBack) {
  if (dynamic_cast<const VaultChangedError*>(&error) != nullptr) return std::u16string(switchedBack);
  return std::u16string(failurePrefix) + Vorlane::ErrorMessage(error);
}

void EnableKeyfileProtection() {
  // Wiped on every way out by its own destructor.
  std::optional<Vorlane::SecureBytes> digest = PromptForKeyfileHashPopup();
  if (!digest) return;
  try {
    ClearActiveKeyfileHash();
    s_activeKeyfileHash = digest->Clone();
    s_keyfileEnabled = true;
    SaveVault();
  } catch (const std::exception& e) {
    s_keyfileEnabled = false;
    ClearActiveKeyfileHash();
    ShowErrorAndWait(SaveFailureText(e, u"Could not enable keyfile protection: ", kSwitchedBackOff));
    return;
  }
  // Outside the guarded block: the file on the disk is protected now, so a
  // console failure here must not switch the state in memory back.
  ShowStatus(u"Keyfile protection enabled.", ConsoleColor::Green, 500);
}

std::optional<Vorlane::SecureChars> AskVaultPassword() {
  return ShowPasswordInputPopup(kDisableTitle, u"Enter the current vault password to remove keyfile protection.",
                                u"Vault password:");
}

void DisableKeyfileProtection() {
  std::optional<Vorlane::SecureChars> typed = AskVaultPassword();
  if (!typed) return;
  while (!PasswordsEqual(typed->view(), s_vaultPassword->view())) {
    ShowMessagePopup(kDisableTitle, u"Incorrect vault password. Keyfile protection was not changed.",
                     ConsoleColor::Red);
    typed->ZeroInPlace();
    typed = AskVaultPassword();
    if (!typed) return;
  }
  typed.reset();

  // Taken out of the state rather than copied, so no extra copy exists; it
  // goes back if the save fails and is wiped by its destructor otherwise.
  std::optional<Vorlane::SecureBytes> previous = std::exchange(s_activeKeyfileHash, std::nullopt);
  s_keyfileEnabled = false;
  ClearActiveKeyfileHash();
  try {
    SaveVault();
  } catch (const std::exception& e) {
    s_keyfileEnabled = true;
    ClearActiveKeyfileHash();
    s_activeKeyfileHash = std::move(previous);
    previous.reset();
    ShowErrorAndWait(SaveFailureText(e, u"Could not disable keyfile protection: ", kSwitchedBackOn));
    return;
  }
  ShowStatus(u"Keyfile protection disabled. Password-only unlock is now active.", ConsoleColor::Green, 500);
}

}  // namespace

void ToggleKeyfileProtection() {
  if (!s_vaultPassword) throw Vorlane::InvalidOperationError(u"Vault is not unlocked.");
  if (s_keyfileEnabled) {
    DisableKeyfileProtection();
  } else {
    EnableKeyfileProtection();
  }
}

}  // namespace Program
