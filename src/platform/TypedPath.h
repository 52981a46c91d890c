#pragma once
// The one rule for a path the user typed at any prompt: trim white space at
// both ends, then strip every double quote at either end (white space inside
// the quotes stays, so a pasted "/my folder/a b.vault" works), then make it
// absolute against the current working folder.
#include <optional>
#include <string>
#include <string_view>

namespace Vorlane {

// The first two steps only: the trimmed, unquoted text, possibly blank.
// Prompts that answer a blank path with their own hint call this first.
std::u16string TrimTypedPath(std::u16string_view text);

// The absolute form of a path: "~" and "~/..." start at the home folder, as
// in a shell; other relative paths resolve against the current working
// folder; "." and ".." are folded. Raises IoError for a path that
// no file can have (empty, or with an embedded NUL), when the working folder is
// gone, or for "~" when no home folder is known.
std::u16string MakeAbsolutePath(std::u16string_view path);

// The whole rule: nullopt when the answer is blank (an answer made only of
// quotes included), else the absolute path. Raises as MakeAbsolutePath.
std::optional<std::u16string> NormalizeTypedPath(std::u16string_view text);

}  // namespace Vorlane
