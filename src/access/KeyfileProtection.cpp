#include "access/KeyfileProtection.h"

// Placeholder until the keyfile switch lands.
namespace Program {
void ToggleKeyfileProtection() {}
}  // namespace Program
