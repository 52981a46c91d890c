#pragma once
// Replacing a file that other programs may save at the same moment (another
// window on the same vault): each save writes a temporary file of its own,
// and the look at what is there and the rename over it happen under one
// exclusive lock, so no save is lost between another one's look and rename.
// The lock is taken on the file itself, which only its owner can open, so
// another user who can read the folder cannot hold a save up.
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
  Declined,  // the file there was kept as it was; nothing was written
  Removed,   // the file there was deleted
};

// What an update does, decided with the lock held. `bytes` must stay
// valid until the update returns.
struct GuardedChange {
  enum class Action { Keep, Write, Remove } action = Action::Keep;
  std::span<const std::uint8_t> bytes;
};

// Changes the file at `path`, following a symbolic link there so the link
// stays a link (refused, naming the link, where another user's link in a
// shared sticky folder would be followed). Steps:
// 1. Opens the file there for reading and takes an exclusive lock on it,
//    waiting for it through CurrentClock() at most kSaveLockWaitMs (then
//    SaveBusyError). Once held, the path must still name the file locked:
//    a save that replaced it meanwhile sends this one back to step 1. A
//    file whose lock no one but its owner can take is locked; one that
//    others may open (mode changed by hand), or whose file system keeps no
//    locks, is changed without the lock. A file that is not there is not
//    locked: it is created with a rename that replaces nothing, and when
//    another save created one first, this one starts again at step 1.
//    Anything at the path but a regular file or nothing is refused.
// 2. Clears regular files of an earlier save that died between writing
//    and renaming (IsTemporarySaveName's pattern): a live save keeps a lock
//    on its temporary file, a dead one's lock went with it.
// 3. Asks `decide` with the file's path and whether a file is there.
// 4. Write: writes the bytes to a new file of a fresh name (O_EXCL, 0600,
//    never through a link), fsyncs it and renames it onto the path, and
//    fsyncs the folder. Any failure removes the temporary file and leaves
//    the file at the path as it was. Remove: deletes the file there.
GuardedSaveOutcome UpdateFileGuarded(
    std::u16string_view path, const std::function<GuardedChange(std::u16string_view target, bool present)>& decide);

// Writes `bytes` as the file at `path` by UpdateFileGuarded. When a file is
// there, `mayReplace` is asked with its path; false keeps it (Declined).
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
