#include "platform/HomeFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/Utf16.h"

namespace Vorlane {

std::optional<std::u16string> HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') return Utf8ToUtf16(home);
  // Started without HOME (from a service, or `env -i`), the user database is
  // what login would have set it from.
  long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr || *found->pw_dir == '\0')
    return std::nullopt;
  return Utf8ToUtf16(found->pw_dir);
}

}  // namespace Vorlane
