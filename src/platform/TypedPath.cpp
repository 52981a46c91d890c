/*
 * Turns what the user typed into a usable path. TrimTypedPath strips outer white space and then
 * outer quotes, MakeAbsolutePath rejects impossible text and expands a leading tilde before
 * resolving, and NormalizeTypedPath chains both, answering nullopt for a blank answer.
 */
#include "platform/TypedPath.h"

#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "platform/HomeFolder.h"
#include "platform/Utf16.h"

namespace Vorlane {

// Example: `  "/my folder" ` loses its outer spaces, then both quotes, giving `/my folder`.
std::u16string TrimTypedPath(std::u16string_view text) {
  std::u16string trimmed = Trim(text);
  std::size_t begin = 0, end = trimmed.size();
  while (begin < end && trimmed[begin] == u'"') ++begin;
  while (end > begin && trimmed[end - 1] == u'"') --end;
  return trimmed.substr(begin, end - begin);
}

std::u16string MakeAbsolutePath(std::u16string_view path) {
  if (path.empty()) throw IoError(u"The path is empty.");
  // The system call would silently cut the path at a NUL and act on another file.
  if (path.find(u'\0') != std::u16string_view::npos) throw IoError(u"Illegal characters in path.");
  if (path == u"~" || path.starts_with(u"~/")) {
    const std::optional<std::u16string> home = HomeFolder();
    if (!home) throw IoError(u"The home folder is unknown.");
    // substr(1) keeps the slash: "~/notes" becomes home + "/notes". "~name" is not expanded and
    // resolves as a relative path.
    return GetFullPath(*home + std::u16string(path.substr(1)));
  }
  return GetFullPath(path);
}

std::optional<std::u16string> NormalizeTypedPath(std::u16string_view text) {
  const std::u16string unquoted = TrimTypedPath(text);
  if (IsBlank(unquoted)) return std::nullopt;
  return MakeAbsolutePath(unquoted);
}

}  // namespace Vorlane
