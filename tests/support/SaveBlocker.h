#pragma once
// Makes every guarded save beside a file fail without relying on
// permissions (tests may run as root): the saves are made to try one
// temporary name only, and a folder holds it.
#include <filesystem>
#include <functional>
#include <string>

#include "kit/Seams.h"
#include "platform/GuardedSave.h"
#include "platform/Utf16.h"

namespace TestSupport {

class SaveBlocker {
 public:
  explicit SaveBlocker(std::string savedFile)
      : name_(std::move(savedFile) + ".00000000000000b1.tmp"), names_([] { return std::uint64_t{0xb1}; }) {}
  ~SaveBlocker() { Unblock(); }
  SaveBlocker(const SaveBlocker&) = delete;
  SaveBlocker& operator=(const SaveBlocker&) = delete;

  void Block() const { std::filesystem::create_directories(name_); }
  void Unblock() const { std::filesystem::remove(name_); }

 private:
  std::string name_;
  Vorlane::ScopedSaveNameSource names_;
};

}  // namespace TestSupport

namespace TestSupport {

// How many temporary files of guarded saves lie beside a file: none
// stays after a save, whether it succeeded or failed.
inline int TemporarySavesBeside(const std::string& file) {
  const std::filesystem::path path(file);
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(path.parent_path()))
    if (Vorlane::IsTemporarySaveName(Vorlane::Utf8ToUtf16(entry.path().filename().string()),
                                     Vorlane::Utf8ToUtf16(path.filename().string())))
      ++count;
  return count;
}

}  // namespace TestSupport
