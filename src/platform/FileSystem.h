#pragma once
// File-system access for vaults, keyfiles, backups and the per-user list.
// Paths are UTF-16 text in the program and UTF-8 on the disk. "A file"
// means a regular file: FIFOs, devices and sockets are refused without
// blocking. Failures raise IoError with a message fit to show.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Errors.h"
#include "platform/SecureBuffer.h"

namespace Vorlane {

enum class FileKind { Missing, Regular, Directory, Other };

// Follows symbolic links, as opening the path would.
FileKind GetFileKind(std::u16string_view path);
// What is at the name itself: a symbolic link, dangling or not, is Other.
FileKind GetFileKindAtName(std::u16string_view path);
bool FileExists(std::u16string_view path);  // a regular file
bool DirectoryExists(std::u16string_view path);

// The refusals callers tell apart; every other failure is a plain IoError.
class NotRegularFileError : public IoError {
 public:
  using IoError::IoError;
};
class FileTooLargeError : public IoError {
 public:
  using IoError::IoError;
};
// A save that may not replace anything found something at its name.
class FileExistsError : public IoError {
 public:
  using IoError::IoError;
};
inline constexpr std::uint64_t kNoSizeLimit = UINT64_MAX;

// Every file is opened without blocking (so a FIFO or device is refused at
// once instead of waiting for a writer) and anything but a regular file is
// refused with NotRegularFileError. A file above `maxBytes` is refused with
// FileTooLargeError before anything is read, and one that grows past it
// while being read is refused after reading no more than maxBytes + 1.
SecureBytes ReadRegularFile(std::u16string_view path, std::uint64_t maxBytes = kNoSizeLimit);

// Hands a regular file's bytes to `consume` in parts, through one chunk of
// wiping memory, so a file of any size is seen without holding it whole.
// Answers false, having read no more than maxBytes + 1, when it is larger.
bool ReadRegularFileInParts(std::u16string_view path, std::uint64_t maxBytes,
                            const std::function<void(std::span<const std::uint8_t>)>& consume);

// Up to `count` bytes from the start of a regular file.
SecureBytes ReadRegularFileStart(std::u16string_view path, std::size_t count);

// The file a chain of symbolic links at `path` ends at (which may not
// exist); `path` itself when it is no link.
std::u16string ResolveSymbolicLinks(std::u16string_view path);
// The same for a save, which refuses (IoError naming the link) a link that
// another user put in a world-writable sticky folder, unless the folder is
// his: the kernel would not follow it for this program either.
std::u16string ResolveSymbolicLinksToSave(std::u16string_view path);

void DeleteFile(std::u16string_view path);  // missing is no error

// Creates the folder and its missing parents; new folders get `mode`.
void CreateDirectories(std::u16string_view path, unsigned mode = 0700);

// Whether two paths name the same file (device and inode); false when
// either cannot be examined.
bool SameFile(std::u16string_view a, std::u16string_view b);

// Names of the regular files directly inside a folder.
std::vector<std::u16string> ListFiles(std::u16string_view directory);

// Paths, with the rules of the platform's path library.
std::u16string CurrentDirectory();
std::u16string GetFullPath(std::u16string_view path);  // absolute, "." and ".." folded
std::u16string CombinePath(std::u16string_view directory, std::u16string_view name);
std::u16string GetDirectoryName(std::u16string_view path);
std::u16string GetFileName(std::u16string_view path);
std::u16string GetFileNameWithoutExtension(std::u16string_view path);
std::u16string GetExtension(std::u16string_view path);  // with the dot, or empty

}  // namespace Vorlane
