#pragma once
// The masked field in which a new vault's master password is typed, with the
// live policy display below it. Unlocking an existing vault applies no policy
// and reads its password with the plain prompt instead.
#include <optional>

#include "platform/SecureBuffer.h"

namespace Program {

// Writes "  Master password: " at the cursor with the two status rows below
// it and reads keys until Enter with a password meeting all five rules (the
// password is returned) or Esc (nullopt). Enter below five rules beeps and
// keeps reading. Leaves the cursor at the start of the third row below the
// second status row. Every working copy of the characters is wiped.
std::optional<Vorlane::SecureChars> ReadNewVaultPassword();

}  // namespace Program
