/*
 * Turns a typed vault name into an allowed file name, or picks a free default one.
 * NormalizeVaultFileName trims the name, refuses bad characters and dot names, adds the extension
 * and then checks the length. FindAvailableDefaultVaultName probes the folder one candidate at a
 * time through IsVaultFileNameTaken.
 */
#include "access/VaultFileNames.h"

#include <cstdint>

#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "platform/Utf16.h"
#include "vault/VaultContents.h"

namespace Program {

namespace {

// One below the int32 maximum, so the loop's ++n after the last try cannot overflow.
constexpr std::int32_t kLastDefaultNumber = 2147483646;

}  // namespace

bool IsVaultFileNameTaken(std::u16string_view folder, std::u16string_view name) {
  return Vorlane::GetFileKindAtName(Vorlane::CombinePath(folder, name)) != Vorlane::FileKind::Missing;
}

bool IsInvalidVaultFileNameCharacter(char16_t c) {
  if (c <= 0x1F) return true;
  switch (c) {
    case u'"': case u'<': case u'>': case u'|': case u':': case u'*': case u'?': case u'\\': case u'/':
      return true;
    default:
      return false;
  }
}

bool HasFileNameExtension(std::u16string_view name) {
  const std::size_t dot = name.rfind(u'.');
  // "a." ends in its dot, so it counts as having no extension and becomes "a..vault"; ".profile"
  // counts as having one.
  return dot != std::u16string_view::npos && dot + 1 < name.size();
}

std::u16string NormalizeVaultFileName(std::u16string_view name) {
  std::u16string trimmed = Vorlane::Trim(name);
  if (trimmed.empty()) return {};
  for (const char16_t c : trimmed)
    if (IsInvalidVaultFileNameCharacter(c)) return {};
  if (trimmed == u"." || trimmed == u"..") return {};
  if (!HasFileNameExtension(trimmed)) trimmed += kVaultFileExtension;
  // The length is checked after ".vault" is added, so a typed name that fits only without it is
  // refused.
  if (trimmed.size() > kMaxVaultNameLength) return {};
  return trimmed;
}

std::u16string FindAvailableDefaultVaultName(std::u16string_view folder) {
  if (!IsVaultFileNameTaken(folder, kDefaultVaultFileName)) return std::u16string(kDefaultVaultFileName);
  for (std::int32_t n = 1; n <= kLastDefaultNumber; ++n) {
    std::u16string name = u"totp" + Vorlane::ToU16(n) + std::u16string(kVaultFileExtension);
    if (!IsVaultFileNameTaken(folder, name)) return name;
  }
  throw Vorlane::IoError(u"Could not allocate a default vault file name.");
}

}  // namespace Program
