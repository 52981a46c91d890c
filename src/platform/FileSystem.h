#pragma once
// File-system access for vaults, keyfiles, backups and the per-user list.
// Paths are UTF-16 text in the program and UTF-8 on the disk. "A file"
// means a regular file: FIFOs, devices and sockets are refused without
// blocking. Failures raise IoError with a message fit to show.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/SecureBuffer.h"

namespace Vorlane {

enum class FileKind { Missing, Regular, Directory, Other };

// Follows symbolic links, as opening the path would.
FileKind GetFileKind(std::u16string_view path);
bool FileExists(std::u16string_view path);  // a regular file
bool DirectoryExists(std::u16string_view path);

// The whole content of a regular file. Opens without blocking and refuses
// anything else.
SecureBytes ReadRegularFile(std::u16string_view path);

// Writes `<path>.tmp` (mode 0600, never through a symbolic link at that
// name), fsyncs it, renames it over `path` and fsyncs the folder. A failure
// leaves the previous file at `path` intact.
void WriteFileAtomically(std::u16string_view path, std::span<const std::uint8_t> bytes);

// Creates a new file only where none exists (O_EXCL, mode 0600), writes and
// fsyncs it; a half-written file is removed again on failure.
void CreateNewFile(std::u16string_view path, std::span<const std::uint8_t> bytes);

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
std::u16string ProgramDirectory();  // the folder holding the running program
std::u16string GetFullPath(std::u16string_view path);  // absolute, "." and ".." folded
std::u16string CombinePath(std::u16string_view directory, std::u16string_view name);
std::u16string GetDirectoryName(std::u16string_view path);
std::u16string GetFileName(std::u16string_view path);
std::u16string GetFileNameWithoutExtension(std::u16string_view path);
std::u16string GetExtension(std::u16string_view path);  // with the dot, or empty

}  // namespace Vorlane
