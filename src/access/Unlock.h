#pragma once
#include <optional>
#include <string_view>

#include "platform/SecureBuffer.h"

namespace Program {

// Opens the vault at s_vaultPath: true when it is open; false after Esc, a
// third failed attempt or a reported error, with the state unchanged.
bool UnlockExistingVault();

// Asks for a keyfile path until a digest can be taken; none on Esc.
std::optional<Vorlane::SecureBytes> PromptForKeyfileHash(std::u16string_view prompt);

}  // namespace Program
