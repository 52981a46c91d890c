#include "screens/CreditsScreen.h"

// Placeholder until the credits screen lands.
namespace Program {
void ShowCredits() {}
}  // namespace Program
