#pragma once
// The temporary file of a guarded save: written where no one else can
// reach it, then given a fresh name beside the saved file for the rename.
// Not for use outside src/platform.
#include <sys/stat.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/PosixFile.h"

namespace Vorlane::SaveTemporary {

// The longest file name the folder of `path` takes (255 where it cannot
// be asked).
std::size_t NameLimitBeside(std::u16string_view path);

// A temporary file written in full, flushed and named beside the target.
// `lock` holds the file's lock (so no other save takes it for a dead
// one's) until the rename is done or the file is removed.
struct Written {
  PosixFile::Fd lock;
  std::u16string name;
};

// Writes `bytes` into a new file in the target's folder (mode 0600, never
// through anything already there), flushes it, gives it the owner and
// group of `replaced` when the program runs as the administrator, and
// names it "<shortened target name>.<16 hex>.tmp". Where the file system
// allows, the file has no name at all until it is written, so a save
// killed before then leaves nothing behind. On failure nothing of it stays.
Written Write(std::u16string_view target, std::span<const std::uint8_t> bytes, const struct stat* replaced);

// Removes regular files of the target's temporary pattern that no live
// save holds: an earlier save died between naming and renaming them.
void ClearLeftovers(int folderFd, std::u16string_view target);

}  // namespace Vorlane::SaveTemporary
