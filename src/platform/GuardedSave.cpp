// Saves that another program's save cannot interleave with: a temporary
// file of this save's own, and locks held from the look at the file to the
// rename.
#include "platform/GuardedSave.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "platform/PosixFile.h"
#include "platform/SaveLocks.h"
#include "platform/SaveTemporary.h"

namespace Vorlane {
namespace {

using PosixFile::Fd;
using PosixFile::Native;
using PosixFile::ThrowIo;
using SaveLocks::Found;

// A save replaced, created or relinked under this one this many times in a
// row gives up.
constexpr int kLookAttempts = 16;

std::function<void()>& Hold() {
  static std::function<void()> hold;
  return hold;
}

void Rename(const std::string& temp, std::u16string_view target, bool mayReplace) {
  if (mayReplace) {
    if (::rename(temp.c_str(), Native(target).c_str()) != 0) ThrowIo(u"Could not replace", target, errno);
    return;
  }
  PosixFile::RenameWithoutReplacing(temp, target);
}

// Writes the bytes beside the target and renames them onto it. False when
// the target was missing and another save created it first.
bool WriteAndRename(std::u16string_view target, std::span<const std::uint8_t> bytes, const Found& found) {
  const bool present = found.kind != Found::Kind::Missing;
  const SaveTemporary::Written temporary = SaveTemporary::Write(target, bytes, present ? &found.st : nullptr);
  const std::string temp = Native(temporary.name);
  try {
    if (Hold()) Hold()();
    Rename(temp, target, present);
  } catch (const FileExistsError&) {
    ::unlink(temp.c_str());
    return false;
  } catch (...) {
    ::unlink(temp.c_str());
    throw;
  }
  return true;
}

}  // namespace

GuardedSaveOutcome UpdateFileGuarded(
    std::u16string_view path, const std::function<GuardedChange(std::u16string_view target, bool present)>& decide,
    const SaveRules& rules) {
  int waited = 0;
  for (int attempt = 0; attempt < kLookAttempts; ++attempt) {
    const std::u16string target = rules.followLink ? ResolveSymbolicLinksToSave(path) : std::u16string(path);
    const Fd privateLock = SaveLocks::LockPrivately(rules.lockFolder, target, waited);
    const Found found = SaveLocks::LockFileAt(target, rules.followLink, waited);
    if (found.kind == Found::Kind::Changed) continue;
    const bool present = found.kind != Found::Kind::Missing;

    std::u16string folder = GetDirectoryName(target);
    if (folder.empty()) folder = u".";
    // A folder this program may write into but not open keeps its leftovers.
    const Fd folderFd(::open(Native(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folderFd.get() >= 0) SaveTemporary::ClearLeftovers(folderFd.get(), target);

    const GuardedChange change = decide(target, present);
    GuardedSaveOutcome outcome = GuardedSaveOutcome::Declined;
    if (change.action == GuardedChange::Action::Write) {
      if (!WriteAndRename(target, change.bytes, found)) continue;
      outcome = present ? GuardedSaveOutcome::Replaced : GuardedSaveOutcome::Created;
    } else if (change.action == GuardedChange::Action::Remove && present) {
      if (::unlink(Native(target).c_str()) != 0 && errno != ENOENT) ThrowIo(u"Could not delete", target, errno);
      outcome = GuardedSaveOutcome::Removed;
    }
    if (outcome != GuardedSaveOutcome::Declined && folderFd.get() >= 0) ::fsync(folderFd.get());
    return outcome;
  }
  SaveLocks::ThrowBusy(path);
}

GuardedSaveOutcome SaveFileGuarded(std::u16string_view path, std::span<const std::uint8_t> bytes,
                                   const std::function<bool(std::u16string_view target)>& mayReplace,
                                   const SaveRules& rules) {
  return UpdateFileGuarded(
      path,
      [&](std::u16string_view target, bool present) {
        if (present && !mayReplace(target)) return GuardedChange{};
        return GuardedChange{GuardedChange::Action::Write, bytes};
      },
      rules);
}

void CreateNewFile(std::u16string_view path, std::span<const std::uint8_t> bytes) {
  SaveRules rules;
  rules.followLink = false;
  if (SaveFileGuarded(
          path, bytes, [](std::u16string_view) { return false; }, rules) == GuardedSaveOutcome::Declined)
    throw FileExistsError(u"The file '" + std::u16string(path) + u"' already exists.");
}

std::function<void()> ExchangeSaveHold(std::function<void()> hold) { return std::exchange(Hold(), std::move(hold)); }

}  // namespace Vorlane
