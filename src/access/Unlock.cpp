#include "access/Unlock.h"

// Placeholder until unlocking lands.
namespace Program {
bool UnlockExistingVault() { return false; }
std::optional<Vorlane::SecureBytes> PromptForKeyfileHash(std::u16string_view) { return std::nullopt; }
}  // namespace Program
