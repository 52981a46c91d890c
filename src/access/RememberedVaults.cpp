#include "access/RememberedVaults.h"

#include <algorithm>
#include <unordered_set>

#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "platform/GuardedSave.h"
#include "platform/PrivateFolder.h"
#include "platform/TypedPath.h"
#include "platform/Utf16.h"

namespace Program {
namespace {

// Lines end at CR LF, LF or CR; a line end at the very end of the text does
// not open another, empty line.
std::vector<std::u16string> SplitLines(std::u16string_view text) {
  std::vector<std::u16string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'\r' && text[i] != u'\n') continue;
    lines.emplace_back(text.substr(start, i - start));
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

// The older form's first line: the word itself, or the word wrapped in white
// space and NUL characters, in any letter case.
std::u16string StripWhiteSpaceAndNul(std::u16string_view text) {
  std::size_t begin = 0, end = text.size();
  auto strip = [](char16_t c) { return c == u'\0' || Vorlane::IsWhiteSpace(c); };
  while (begin < end && strip(text[begin])) ++begin;
  while (end > begin && strip(text[end - 1])) --end;
  return std::u16string(text.substr(begin, end - begin));
}

bool IsOldFormWord(std::u16string_view line, std::u16string_view word) {
  return Vorlane::EqualsIgnoreCase(line, word) || Vorlane::EqualsIgnoreCase(StripWhiteSpaceAndNul(line), word);
}

// Keeps the first of equal paths, at its place, in one pass over the list.
class UniquePaths {
 public:
  void Append(std::u16string path) {
    if (seen_.insert(path).second) list_.push_back(std::move(path));
  }
  std::vector<std::u16string> Take() { return std::move(list_); }

 private:
  std::unordered_set<std::u16string> seen_;
  std::vector<std::u16string> list_;
};

bool FitsOnOneLine(std::u16string_view path) {
  return path.find_first_of(std::u16string_view(u"\r\n\0", 3)) == std::u16string_view::npos;
}

std::vector<std::u16string> CleanList(const std::vector<std::u16string>& paths) {
  UniquePaths cleaned;
  for (const auto& path : paths) {
    if (Vorlane::IsBlank(path) || !FitsOnOneLine(path)) continue;
    cleaned.Append(Vorlane::MakeAbsolutePath(path));
  }
  return cleaned.Take();
}

// What the user can do about a list file that cannot be read.
constexpr std::u16string_view kUnreadableListHint = u" Check its owner and permissions, or remove it.";

// A folder others could change is not used: whatever is in it may have
// been put there by them (a link at the list's name to a file of the
// user's, say), and whatever is written there they could read or swap.
void EnsureListFolder(std::u16string_view settingsDirectory) {
  try {
    Vorlane::EnsurePrivateFolder(settingsDirectory);
  } catch (const Vorlane::NotPrivateError& error) {
    throw Vorlane::NotPrivateError(error.Message() +
                                   u" The list is kept only in a folder of your own that nobody else may write to.");
  }
}

// A line no path can hold is reported with the file it came from.
std::vector<std::u16string> ParseListFile(std::u16string_view listFile, std::span<const std::uint8_t> bytes) {
  try {
    return ParseRememberedVaultPaths(bytes);
  } catch (const Vorlane::Error& error) {
    throw Vorlane::IoError(u"'" + std::u16string(listFile) + u"' holds a line that is no path: " + error.Message());
  }
}

}  // namespace

std::vector<std::u16string> ParseRememberedVaultPaths(std::span<const std::uint8_t> fileBytes) {
  static constexpr std::uint8_t kBom[] = {0xEF, 0xBB, 0xBF};
  if (fileBytes.size() >= 3 && std::equal(kBom, kBom + 3, fileBytes.begin())) fileBytes = fileBytes.subspan(3);
  const std::vector<std::u16string> lines = SplitLines(Vorlane::Utf8ToUtf16(fileBytes));

  std::vector<std::u16string> paths;
  if (lines.size() >= 2) {
    const bool isTrue = IsOldFormWord(lines[0], u"True");
    if (isTrue || IsOldFormWord(lines[0], u"False")) {
      if (isTrue && !Vorlane::IsBlank(lines[1])) paths.push_back(Vorlane::MakeAbsolutePath(Vorlane::Trim(lines[1])));
      return paths;
    }
  }
  UniquePaths unique;
  for (const auto& line : lines) {
    if (Vorlane::IsBlank(line)) continue;
    unique.Append(Vorlane::MakeAbsolutePath(Vorlane::Trim(line)));
  }
  return unique.Take();
}

std::vector<std::uint8_t> FormatRememberedVaultPaths(const std::vector<std::u16string>& paths) {
  std::vector<std::uint8_t> bytes;
  for (const auto& path : CleanList(paths)) {
    const std::string line = Vorlane::Utf16ToUtf8(path);
    bytes.insert(bytes.end(), line.begin(), line.end());
    bytes.push_back('\r');
    bytes.push_back('\n');
  }
  return bytes;
}

RememberedVaultList ReadRememberedVaultListFrom(std::u16string_view settingsDirectory,
                                                std::u16string_view listFile) {
  EnsureListFolder(settingsDirectory);
  RememberedVaultList list;
  try {
    // Only the user could have put a link in a private folder, but the
    // list is still read from no file but its own, at its own name.
    Vorlane::RefuseLinkOrForeignFile(listFile);
    if (Vorlane::GetFileKindAtName(listFile) == Vorlane::FileKind::Missing) return list;
    // Refuses a FIFO or device at the file's name without blocking on it.
    const Vorlane::SecureBytes bytes = Vorlane::ReadRegularFile(listFile, kMaxRememberedListBytes);
    list.paths = ParseListFile(listFile, bytes.view());
  } catch (const std::exception& error) {
    list.paths.clear();
    list.unreadable = true;
    list.problem = Vorlane::ErrorMessage(error) + std::u16string(kUnreadableListHint);
  }
  return list;
}

std::vector<std::u16string> ReadRememberedVaultPathsFrom(std::u16string_view settingsDirectory,
                                                         std::u16string_view listFile) {
  return ReadRememberedVaultListFrom(settingsDirectory, listFile).paths;
}

void WriteRememberedVaultPathsTo(std::u16string_view settingsDirectory, std::u16string_view listFile,
                                 const std::vector<std::u16string>& paths) {
  UpdateRememberedVaultPathsIn(settingsDirectory, listFile, [&](std::vector<std::u16string>) { return paths; });
}

void UpdateRememberedVaultPathsIn(
    std::u16string_view settingsDirectory, std::u16string_view listFile,
    const std::function<std::vector<std::u16string>(std::vector<std::u16string>)>& change) {
  // The folder's check, and a list that cannot be read whole refused with
  // the same words a reading shows, so a flow can tell it was already told.
  const RememberedVaultList current = ReadRememberedVaultListFrom(settingsDirectory, listFile);
  if (current.problem) throw Vorlane::IoError(*current.problem);
  std::vector<std::uint8_t> bytes;
  // The list is read again holding the save's lock, so another window's
  // change made since this one last read it is kept. A list that cannot be
  // read whole there is refused rather than replaced by what this reading
  // did not see. The reading above refused a link at the list's name; one
  // planted since is replaced, never followed.
  Vorlane::SaveRules rules;
  rules.lockFolder = settingsDirectory;
  rules.followLink = false;
  Vorlane::UpdateFileGuarded(listFile, [&](std::u16string_view target, bool present) {
    std::vector<std::u16string> paths;
    if (present) paths = ParseListFile(target, Vorlane::ReadRegularFile(target, kMaxRememberedListBytes).view());
    bytes = FormatRememberedVaultPaths(change(std::move(paths)));
    if (bytes.empty()) return Vorlane::GuardedChange{Vorlane::GuardedChange::Action::Remove, {}};
    return Vorlane::GuardedChange{Vorlane::GuardedChange::Action::Write, bytes};
  }, rules);
}

bool IsVaultLocationRememberedIn(std::u16string_view settingsDirectory, std::u16string_view listFile,
                                 std::u16string_view path) {
  const std::u16string full = Vorlane::MakeAbsolutePath(path);
  const auto paths = ReadRememberedVaultPathsFrom(settingsDirectory, listFile);
  return std::find(paths.begin(), paths.end(), full) != paths.end();
}

void SaveVaultLocationPreferenceTo(std::u16string_view settingsDirectory, std::u16string_view listFile,
                                   std::u16string_view vaultPath, bool remember) {
  const std::u16string full = Vorlane::MakeAbsolutePath(vaultPath);
  UpdateRememberedVaultPathsIn(settingsDirectory, listFile, [&](std::vector<std::u16string> paths) {
    std::erase(paths, full);
    if (remember) paths.push_back(full);
    return paths;
  });
}

std::vector<std::u16string> FilterExistingVaults(const std::vector<std::u16string>& paths,
                                                 const std::function<bool(const std::u16string&)>& hasVaultSignature) {
  std::vector<std::u16string> existing;
  for (const auto& path : paths)
    if (Vorlane::FileExists(path) && hasVaultSignature(path)) existing.push_back(path);
  return existing;
}

}  // namespace Program
