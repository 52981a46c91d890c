#pragma once
// Flow screens print whole paths under the system's temporary folder, and the
// checks read them back row by row. A scripted console wider than the usual
// screen by the length of that folder's path keeps each such path on one row,
// however deep TMPDIR lies.
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace TestSupport {

inline int WidthForTempPaths(int usual) {
  std::error_code ignored;
  const std::filesystem::path temp =
      std::filesystem::weakly_canonical(std::filesystem::temp_directory_path(), ignored);
  return usual + static_cast<int>(temp.native().size());
}

// A screen title as the header of a screen that wide shows it: centred, so the
// flow checks hold whatever width the temporary folder gave them.
inline std::u16string CentredTitle(int width, std::u16string_view title) {
  return std::u16string(static_cast<std::size_t>(width - static_cast<int>(title.size())) / 2, u' ') +
         std::u16string(title);
}

}  // namespace TestSupport
