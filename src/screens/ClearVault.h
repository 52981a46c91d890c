#pragma once

namespace Program {

// Deletes every entry of the open vault once the user has typed back a
// random four-digit code, and saves the emptied vault whatever the
// automatic-save setting says.
void ClearVaultEntries();

}  // namespace Program
