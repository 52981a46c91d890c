#pragma once
// The locks a guarded save holds from its look at the file to the rename.
// Not for use outside src/platform.
#include <sys/stat.h>

#include <string>
#include <string_view>

#include "platform/PosixFile.h"

namespace Vorlane::SaveLocks {

// What is at the saved file's name, with its lock held while this lives
// when the lock could be taken.
struct Found {
  enum class Kind {
    Locked,   // a regular file (locked where only its owner can open it)
    Other,    // a link or another non-folder, when links are not followed
    Missing,  // nothing
    Changed,  // replaced while this save waited, or a link put there since
  } kind = Kind::Missing;
  PosixFile::Fd fd{-1};
  struct stat st {};  // what was there, for Locked and Other
};

// SaveBusyError: "'<shown>' is being saved by another program; ...".
[[noreturn]] void ThrowBusy(std::u16string_view shown);

// Takes the lock of the file at `target` (its owner's alone), waiting at
// most what is left of the save's budget `waited` (then SaveBusyError).
Found LockFileAt(const std::u16string& target, bool followLink, int& waited);

// A lock only this user can take, on a file in `lockFolder` (the user's
// private data folder) named after the file at `target`, its folder's
// links resolved: every save of one file by one user takes the same one,
// whatever the file's mode or file system. None (fd -1) without a folder,
// or where the lock file cannot be had.
PosixFile::Fd LockPrivately(std::u16string_view lockFolder, const std::u16string& target, int& waited);

}  // namespace Vorlane::SaveLocks
