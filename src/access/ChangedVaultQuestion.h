#pragma once
// The question a save asks when another program wrote other bytes into the
// vault file since this window last read or wrote it.
#include <string_view>

namespace Program {

inline constexpr std::u16string_view kVaultChangedTitle = u"VAULT FILE CHANGED";
inline constexpr std::u16string_view kOverwriteChangedVaultQuestion =
    u"The vault file was changed by another program since it was opened. Overwrite it with this window's vault? "
    u"(Y/N)";

// Asks in a Yellow popup; true when the user chose to overwrite.
bool AskToOverwriteChangedVault();

// Makes every save of this run ask the question while it lives.
class ScopedChangedVaultQuestion {
 public:
  ScopedChangedVaultQuestion();
  ~ScopedChangedVaultQuestion();
  ScopedChangedVaultQuestion(const ScopedChangedVaultQuestion&) = delete;
  ScopedChangedVaultQuestion& operator=(const ScopedChangedVaultQuestion&) = delete;
};

}  // namespace Program
