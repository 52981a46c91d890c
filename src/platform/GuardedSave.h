#pragma once
// Replacing a file that other programs may save at the same moment (another
// window on the same vault): each save writes a temporary file of its own,
// and the look at what is there and the rename over it happen under one
// exclusive lock, so no save is lost between another one's look and rename.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "platform/FileSystem.h"

namespace Vorlane {

// Another program held the lock for longer than a save waits.
class SaveBusyError : public IoError {
 public:
  using IoError::IoError;
};

// How long a save waits for another program's save, and how often it looks.
inline constexpr int kSaveLockWaitMs = 3000;
inline constexpr int kSaveLockRetryMs = 100;

enum class GuardedSaveOutcome {
  Replaced,  // the bytes replaced the file at the path
  Created,   // nothing was there; the bytes are a new file, which replaced nothing
  Declined,  // `mayReplace` kept the file there; nothing was written
};

// Saves `bytes` as the file at `path`, following a symbolic link there so
// the link stays a link. Steps:
// 1. Takes an exclusive lock on the file's folder, waiting for it through
//    CurrentClock() at most kSaveLockWaitMs (then SaveBusyError). A folder
//    whose file system has no locks, or that can be written but not
//    opened, is saved without one (and step 2 is skipped).
// 2. Clears, holding the lock, regular files of an earlier save that died
//    between writing and renaming (IsTemporarySaveName's pattern); holding
//    the lock, no live save owns one.
// 3. When a regular file is at the path, asks `mayReplace` with its path;
//    false ends the save with Declined. Anything else there but nothing is
//    refused with an IoError.
// 4. Writes the bytes to a new file of a fresh name (O_EXCL, 0600, never
//    through a link), fsyncs it and renames it onto the path - a rename
//    that may not replace anything when nothing was there - and fsyncs the
//    folder. Any failure removes the temporary file and leaves the file at
//    the path as it was.
GuardedSaveOutcome SaveFileGuarded(std::u16string_view path, std::span<const std::uint8_t> bytes,
                                   const std::function<bool(std::u16string_view target)>& mayReplace);

// Whether `name` (a file name, no folder) is one of the temporary names a
// guarded save of the file named `savedName` uses: "<savedName>.<16 hex>.tmp".
bool IsTemporarySaveName(std::u16string_view name, std::u16string_view savedName);

// Test seams: the number that names the next temporary file (random by
// default), and a call made holding the lock after the temporary file is
// written and before the rename. Each returns the one it replaced.
std::function<std::uint64_t()> ExchangeSaveNameSource(std::function<std::uint64_t()> source);
std::function<void()> ExchangeSaveHold(std::function<void()> hold);

}  // namespace Vorlane
