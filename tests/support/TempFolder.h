#pragma once
// A fresh folder under the system's temporary folder, removed with all its
// content at the end of the test, and an optional move of the working folder
// into it for tests of relative paths. Shared by every test that needs files.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/FileSystem.h"
#include "platform/Utf16.h"

namespace TestSupport {

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vorlane-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    // getcwd reports the resolved folder, so relative paths must be compared against it.
    path_ = std::filesystem::canonical(pattern).string();
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Native() const { return path_; }
  std::u16string Path() const { return Vorlane::Utf8ToUtf16(path_); }
  std::u16string Path(const std::string& name) const { return Vorlane::Utf8ToUtf16(path_ + "/" + name); }
  std::string NativePath(const std::string& name) const { return path_ + "/" + name; }
  std::u16string Child(std::u16string_view name) const { return Vorlane::CombinePath(Path(), name); }

  // Makes the folder and its missing parents private (0700), whatever the
  // umask: the program takes no data folder its group may write to.
  void MakeFolders(const std::string& name) const { MakePrivate(NativePath(name)); }
  void Write(const std::string& name, const std::string& bytes) const {
    MakePrivate(std::filesystem::path(NativePath(name)).parent_path());
    std::ofstream out(NativePath(name), std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(NativePath(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(NativePath(name)); }
  unsigned Mode(const std::string& name) const {
    struct stat st {};
    if (::stat(NativePath(name).c_str(), &st) != 0) return 0;
    return static_cast<unsigned>(st.st_mode) & 07777u;
  }

 private:
  static void MakePrivate(const std::filesystem::path& folder) {
    if (folder.empty() || std::filesystem::exists(folder)) return;
    MakePrivate(folder.parent_path());
    ::mkdir(folder.c_str(), 0700);
  }

  std::string path_;
};

// Makes `folder` the working folder for the lifetime of the object.
class WorkingFolder {
 public:
  explicit WorkingFolder(const std::string& folder) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~WorkingFolder() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
  }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

 private:
  std::filesystem::path previous_;
};

}  // namespace TestSupport
