#pragma once
// Reading an Aegis Authenticator backup's database into new entries: which
// of the three forms a backup has, and the checks every element goes
// through before it may enter the vault.
#include <cstdint>
#include <span>
#include <vector>

#include "aegis/Json.h"
#include "totp/TotpEntry.h"

namespace Program {

enum class AegisBackupForm {
  Plaintext,     // "db" is the database object itself
  Encrypted,     // "db" is Base64 text that the header's slots open
  BareDatabase,  // no "db": the root is the database
};

// The form of a parsed backup, told by its root's "db" member. Raises
// InvalidDataError for a root that is not an object, a "db" of another kind
// and a root with neither "db" nor "entries".
AegisBackupForm TellAegisBackupForm(const Program::JsonValue& root);

// The entries of one backup, in the order of its "entries" array, and the
// elements left out. The ready secrets are the caller's to keep or zero.
struct AegisImportBatch {
  std::vector<TotpEntry> ready;
  std::int32_t unsupported = 0;  // elements whose "type" is not "totp"
  std::int32_t invalid = 0;      // elements that cannot become an entry
};

// Walks the database's "entries" array. Raises InvalidDataError when there
// is no such array. An element is invalid when it is not an object, has no
// "info" object, has no name, or has a secret, digit count, period or
// algorithm the vault cannot hold (a secret must decode to 1 to 1024 bytes).
AegisImportBatch ReadAegisEntries(const Program::JsonValue& database);

// Zeroes every entry's secret in place.
void ZeroSecrets(std::span<const TotpEntry> entries) noexcept;

}  // namespace Program
