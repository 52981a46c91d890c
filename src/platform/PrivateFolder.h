#pragma once
// A folder only this user can change, as ssh wants its own folder: the
// per-user data folder is used only when nobody else could put a file or a
// link in it, or swap it for a folder of his own.
#include <string_view>

#include "platform/Errors.h"

namespace Vorlane {

// A folder or file another user could change or has put there. The
// message names it and says why.
class NotPrivateError : public IoError {
 public:
  using IoError::IoError;
};

// Makes sure `path` is a private folder of this process's user (the
// effective one, so root uses only root's folders), creating it and its
// missing parents with mode 0700. Raises NotPrivateError when:
// - the folder (after links) belongs to another user or its group or
//   others may write to it;
// - a folder above it belongs to anyone but this user or root, or others
//   (or a group other than the user's own) may write to it without the
//   sticky bit, which stops them renaming what is not theirs, as in /tmp.
// The folders that already exist are checked before anything is created
// in them. Other failures (no permission to create) raise IoError.
void EnsurePrivateFolder(std::u16string_view path);

// Raises NotPrivateError when a symbolic link stands at `path`, or a file
// there belongs to another user. Nothing at the name is fine.
void RefuseLinkOrForeignFile(std::u16string_view path);

}  // namespace Vorlane
