#include "screens/TotpScreen.h"

// Placeholder until the TOTP screen lands.
namespace Program {
bool TotpMenu() { return true; }
}  // namespace Program
