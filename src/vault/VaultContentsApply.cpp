// Opening read contents: the one step that puts them into the application state.
#include <utility>

#include "vault/AppState.h"
#include "vault/VaultContents.h"

namespace Program {

void ApplyVaultContents(VaultContents contents) noexcept {
  s_vaultName = std::move(contents.VaultName);
  ClearEntriesSecurely();
  s_entries.swap(contents.Entries);
  s_hideCodes = contents.HideCodes;
  s_expirationSound = contents.ExpirationSound;
  s_automaticSave = contents.AutomaticSave;
  s_showIssuer = (contents.FieldBits & kFieldIssuer) != 0;
  s_showAccount = (contents.FieldBits & kFieldAccount) != 0;
  s_showCountdown = (contents.FieldBits & kFieldCountdown) != 0;
  s_showProgressBar = (contents.FieldBits & kFieldProgressBar) != 0;
  s_showNote = (contents.FieldBits & kFieldNote) != 0;
}

void LoadVaultPlaintext(std::span<const std::uint8_t> contents) {
  // Reading raises before anything changes; applying cannot fail.
  ApplyVaultContents(ReadVaultContents(contents, s_vaultPath));
}

}  // namespace Program
