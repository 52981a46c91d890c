#pragma once
// The Aegis Authenticator export, started from the export format menu.
#include <string>
#include <string_view>

namespace Program {

// Writes every entry of the open vault into an Aegis backup, plaintext or
// password-encrypted, at a path the user chooses (with the overwrite
// question for an existing file). The file is created 0600 by the
// program's one writer, as a vault is saved. Every outcome is shown; no
// error leaves it except a failing console. The vault never changes.
void ExportAegis(bool encrypted);

// The vault name without folder part and last extension, followed by
// "-aegis.json" or "-aegis-encrypted.json".
std::u16string DefaultAegisExportName(std::u16string_view vaultName, bool encrypted);

}  // namespace Program
