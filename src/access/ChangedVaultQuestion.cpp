/*
 * Installs the yes/no overwrite popup through ExchangeOverwriteQuestion for as long as the guard
 * lives, and hands an empty question back when it ends.
 */
#include "access/ChangedVaultQuestion.h"

#include "console/Popups.h"
#include "vault/VaultFile.h"

namespace Program {

bool AskToOverwriteChangedVault() { return ShowYesNoPopup(kVaultChangedTitle, kOverwriteChangedVaultQuestion); }

ScopedChangedVaultQuestion::ScopedChangedVaultQuestion() { ExchangeOverwriteQuestion(&AskToOverwriteChangedVault); }

ScopedChangedVaultQuestion::~ScopedChangedVaultQuestion() { ExchangeOverwriteQuestion({}); }

}  // namespace Program
