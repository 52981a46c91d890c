#pragma once
// Replacing a file that other programs may save at the same moment (another
// window on the same vault): each save writes a temporary file of its own,
// and the look at what is there and the rename over it happen under
// exclusive locks, so no save is lost between another one's look and rename.
// One lock is in the user's private data folder, which no one else can
// reach, so it serves whatever the file's mode or file system; the other is
// on the file itself, which only its owner can open, for windows that keep
// their data elsewhere. Another user who can read the folder can hold no
// save up. Every file the program writes goes through here.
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

struct SaveRules {
  // Save where a symbolic link at the path points, so the link stays a
  // link (refused, naming the link, where another user's link in a shared
  // sticky folder would be followed). When false, a link or anything else
  // but a folder at the name is never opened: it counts as a file there
  // (unlocked), and a write renames over the name itself.
  bool followLink = true;
  // The user's private data folder (used only while it is this user's own
  // and no one else may change it): its "locks" folder holds a lock file
  // named after the saved file's path. Empty: no such lock.
  std::u16string_view lockFolder;
};

// Changes the file at `path`. Steps:
// 1. Takes the private lock (SaveRules::lockFolder), then opens the file
//    there for reading and takes its exclusive lock where no one but its
//    owner can take it, waiting for each through CurrentClock() at most
//    kSaveLockWaitMs in all (then SaveBusyError). Once held, the path must
//    still name the file locked: a save that replaced it meanwhile sends
//    this one back to step 1. A file system that keeps no locks is changed
//    without them. A file that is not there is created with a rename that
//    replaces nothing, and when another save created one first, this one
//    starts again at step 1. Anything at the path but a regular file or
//    nothing is refused (unless links are not followed, above).
// 2. Clears regular files of an earlier save that died between naming and
//    renaming its temporary file (IsTemporarySaveName's pattern): a live
//    save keeps a lock on its temporary file, a dead one's lock went with it.
// 3. Asks `decide` with the file's path and whether a file is there.
// 4. Write: writes the bytes to a new file (0600; without a name until it
//    is written where the file system allows, else under a fresh name made
//    with O_EXCL, never through a link), fsyncs it, gives it the replaced
//    file's owner and group when run by the administrator, names it fresh
//    beside the path, renames it onto the path and fsyncs the folder. Any
//    failure removes the temporary file and leaves the file at the path as
//    it was. Remove: deletes the file there.
GuardedSaveOutcome UpdateFileGuarded(
    std::u16string_view path, const std::function<GuardedChange(std::u16string_view target, bool present)>& decide,
    const SaveRules& rules = {});

// Writes `bytes` as the file at `path` by UpdateFileGuarded. When a file is
// there, `mayReplace` is asked with its path; false keeps it (Declined).
GuardedSaveOutcome SaveFileGuarded(std::u16string_view path, std::span<const std::uint8_t> bytes,
                                   const std::function<bool(std::u16string_view target)>& mayReplace,
                                   const SaveRules& rules = {});

// Creates a file only where nothing is at `path`, a link (even a dangling
// one) included, by the same writer: otherwise FileExistsError "The file
// '<path>' already exists.".
void CreateNewFile(std::u16string_view path, std::span<const std::uint8_t> bytes);

// Whether `name` (a file name, no folder) is one of the temporary names a
// guarded save of the file named `savedName` uses in a folder whose names
// may be `nameLimit` UTF-8 bytes long: "<savedName>.<16 hex>.tmp", the
// saved name cut at a character as far as the limit needs.
bool IsTemporarySaveName(std::u16string_view name, std::u16string_view savedName, std::size_t nameLimit = 255);

// Test seams: the number that names the next temporary file (random by
// default), and a call made holding the locks after the temporary file is
// written and named and before the rename. Each returns the one it replaced.
std::function<std::uint64_t()> ExchangeSaveNameSource(std::function<std::uint64_t()> source);
std::function<void()> ExchangeSaveHold(std::function<void()> hold);

}  // namespace Vorlane
