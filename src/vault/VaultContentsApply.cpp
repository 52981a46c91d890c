// Opening read contents: the one step that puts them into the application state.
#include <utility>

#include "vault/AppState.h"
#include "vault/VaultContents.h"

namespace Program {

void ApplyVaultContents(VaultContents contents) noexcept {
  s_vaultName = std::move(contents.VaultName);
  ClearEntriesSecurely();
  s_entries.swap(contents.Entries);
  SetVaultSettings({contents.HideCodes, contents.ExpirationSound, contents.AutomaticSave});
  const std::int32_t bits = contents.FieldBits;
  SetLineFields({(bits & kFieldIssuer) != 0, (bits & kFieldAccount) != 0, (bits & kFieldCountdown) != 0,
                 (bits & kFieldProgressBar) != 0, (bits & kFieldNote) != 0});
}

void LoadVaultPlaintext(std::span<const std::uint8_t> contents) {
  // Reading raises before anything changes; applying cannot fail.
  ApplyVaultContents(ReadVaultContents(contents, s_vaultPath));
}

}  // namespace Program
