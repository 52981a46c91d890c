#pragma once
// The per-user list of remembered vault locations ("vault-location.cfg").
//
// These functions take the settings folder and the list file explicitly; the
// application-state wrappers (ReadRememberedVaultPaths() and friends) pass
// s_settingsDirectory and s_vaultLocationFile. Every call reads the file
// afresh; nothing is cached. The folder is created (0700) on every read and
// write, also when the file is absent, and used only while it is private to
// this user (Vorlane::EnsurePrivateFolder): otherwise every call raises
// NotPrivateError before anything in it is read, written or deleted. The
// list file is never reached through a symbolic link, nor used when it
// belongs to another user.
//
// Paths compare exactly, as Linux file names do: "/a/Work.vault" and
// "/a/work.vault" are two vaults.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Program {

// The list as one reading found it. `unreadable` is set when the file exists
// but could not be taken in (a link, another user's file, not a regular
// file, no access, a line that no path can hold, larger than
// kMaxRememberedListBytes, which no list of real vaults comes near);
// `paths` is then empty and `problem` says why, naming the file and what to
// do, fit to show. No change below replaces such a file: each refuses it
// with that same text.
struct RememberedVaultList {
  std::vector<std::u16string> paths;
  bool unreadable = false;
  std::optional<std::u16string> problem;
};

inline constexpr std::uint64_t kMaxRememberedListBytes = 1u << 20;
// Put before `problem`, or before the error of a refused folder, where a
// reading reports it.
inline constexpr std::u16string_view kRememberedListUnreadable = u"Could not read the remembered vault locations: ";

// Parses the bytes of a list file, both the current form and the older
// "True"/"False" form; relative paths resolve against the working folder.
// Raises IoError for a line that cannot be made absolute.
std::vector<std::u16string> ParseRememberedVaultPaths(std::span<const std::uint8_t> fileBytes);

// The bytes written for a list: each path, cleaned (blank ones skipped, made
// absolute without trimming, repeats dropped), in UTF-8 without byte-order
// mark followed by CR LF. A path holding a line break or NUL cannot be kept
// in a line-based file and is skipped.
std::vector<std::uint8_t> FormatRememberedVaultPaths(const std::vector<std::u16string>& paths);

// Creates and checks the folder, then reads the list. Never fails on the
// file itself (missing or unreadable gives an empty list); creating the
// folder can raise, and so does a folder that is not private.
RememberedVaultList ReadRememberedVaultListFrom(std::u16string_view settingsDirectory,
                                                std::u16string_view listFile);
std::vector<std::u16string> ReadRememberedVaultPathsFrom(std::u16string_view settingsDirectory,
                                                         std::u16string_view listFile);

// Every change below reads the list again and writes it back holding the
// save lock of a guarded save (the same as a vault's), so two windows'
// changes both survive and the file is never a mixture. The new list goes
// through a temporary file of its own (mode 0600) and a rename; an empty
// one deletes the file. A list file that cannot be read whole is refused
// with the IoError of its `problem` and left as it is. Errors are raised
// to the caller.
void UpdateRememberedVaultPathsIn(
    std::u16string_view settingsDirectory, std::u16string_view listFile,
    const std::function<std::vector<std::u16string>(std::vector<std::u16string>)>& change);

// Makes the file hold exactly the cleaned list.
void WriteRememberedVaultPathsTo(std::u16string_view settingsDirectory, std::u16string_view listFile,
                                 const std::vector<std::u16string>& paths);

// Whether the absolute form of `path` is in the list.
bool IsVaultLocationRememberedIn(std::u16string_view settingsDirectory, std::u16string_view listFile,
                                 std::u16string_view path);

// Brings the list in line with the open vault's preference: its absolute
// path is removed, and appended at the end again when `remember` is on (so
// switching it on moves the path to the end).
void SaveVaultLocationPreferenceTo(std::u16string_view settingsDirectory, std::u16string_view listFile,
                                   std::u16string_view vaultPath, bool remember);

// The remembered vaults that still exist: in list order, the paths naming a
// regular file (folders, FIFOs and devices drop out without being opened)
// for which `hasVaultSignature` answers true. The vault code's
// HasVorlaneSignatureSafe is the predicate the flows pass.
std::vector<std::u16string> FilterExistingVaults(const std::vector<std::u16string>& paths,
                                                 const std::function<bool(const std::u16string&)>& hasVaultSignature);

}  // namespace Program
