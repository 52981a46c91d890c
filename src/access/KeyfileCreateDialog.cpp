// The CREATE KEYFILE dialog: a new keyfile of 32 random bytes at a typed path.
#include <exception>
#include <string>

#include "access/KeyfileDialogFrame.h"
#include "access/KeyfileDialogs.h"
#include "access/KeyfileDigest.h"
#include "access/TypedPath.h"
#include "console/Prompts.h"
#include "platform/Current.h"
#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "platform/Random.h"
#include "platform/Utf16.h"
#include "vault/AppState.h"

namespace Program {

using Vorlane::ConsoleColor;

namespace {

constexpr std::size_t kKeyfileLength = 32;
constexpr std::int32_t kErrorRow = 6;
constexpr std::int32_t kLabelRow = 7;
constexpr std::int32_t kInputRow = 8;

void DrawCreateKeyfileBox(const KeyfileDialog::Geometry& box) {
  using KeyfileDialog::WritePopupLine;
  KeyfileDialog::DrawTopBorder(box, 0);
  WritePopupLine(box, 1, u"CREATE KEYFILE", ConsoleColor::White);
  WritePopupLine(box, 2, u"", ConsoleColor::Gray);
  WritePopupLine(box, 3, u"A keyfile is going to be generated.", ConsoleColor::Yellow);
  WritePopupLine(box, 4, u"", ConsoleColor::Gray);
  WritePopupLine(box, 5, u"", ConsoleColor::Gray);
  WritePopupLine(box, kErrorRow, u"", ConsoleColor::Gray);
  WritePopupLine(box, kLabelRow, u"Save keyfile as:", ConsoleColor::Gray);
  // Row 8 keeps the frame of the ENABLE KEYFILE row beneath; only its
  // inside is blanked when the field opens.
  KeyfileDialog::DrawBottomBorder(box, 9);
  Vorlane::CurrentConsole().ResetColor();
}

void ShowFailureAndWait(const KeyfileDialog::Geometry& box, std::u16string_view message) {
  KeyfileDialog::WritePopupLine(box, kErrorRow, message, ConsoleColor::Red);
  KeyfileDialog::WritePopupLine(box, kLabelRow, u"Press any key to try again.", ConsoleColor::DarkGray);
  Vorlane::CurrentConsole().ReadKey();
}

// Whether the new file would land on the vault or on the "<vault>.tmp" the
// next save writes and renames over the vault. Besides the same path or the
// same existing file, a name that does not exist yet is caught when its
// folder is the vault's folder under another name (a link to it).
VaultFileClash FindNewKeyfileClash(const std::u16string& path) {
  const VaultFileClash clash = FindVaultFileClash(path, s_vaultPath, /*includeTempFile=*/true);
  if (clash != VaultFileClash::None || Vorlane::IsBlank(s_vaultPath)) return clash;
  const std::u16string vault = MakeAbsolutePath(s_vaultPath);
  if (!Vorlane::SameFile(Vorlane::GetDirectoryName(path), Vorlane::GetDirectoryName(vault))) {
    return VaultFileClash::None;
  }
  const std::u16string name = Vorlane::GetFileName(path);
  const std::u16string vaultName = Vorlane::GetFileName(vault);
  if (name == vaultName) return VaultFileClash::VaultFile;
  if (name == vaultName + u".tmp") return VaultFileClash::VaultTempFile;
  return VaultFileClash::None;
}

}  // namespace

std::optional<std::u16string> CreateStrongKeyfilePopup(std::int32_t left, std::int32_t top, std::int32_t width,
                                                       std::int32_t inner) {
  const KeyfileDialog::Geometry box{left, top, width, inner};
  Vorlane::Console& console = Vorlane::CurrentConsole();
  for (;;) {
    DrawCreateKeyfileBox(box);
    KeyfileDialog::OpenInputField(box, kInputRow);
    const std::optional<std::u16string> answer = ReadLineOrCancel(u"");
    console.ResetColor();
    if (!answer) return std::nullopt;
    const std::u16string typed = TrimTypedPath(*answer);
    if (Vorlane::IsBlank(typed)) continue;

    std::u16string failure;
    {
      // Wiped when this block is left, whichever way.
      Vorlane::SecureBytes content(kKeyfileLength);
      try {
        Vorlane::RandomBytes(content.span());
        const std::u16string path = MakeAbsolutePath(typed);
        switch (FindNewKeyfileClash(path)) {
          case VaultFileClash::VaultFile: failure = kKeyfileOverwritesVaultMessage; break;
          case VaultFileClash::VaultTempFile: failure = kKeyfileOverwritesVaultTempMessage; break;
          case VaultFileClash::None: {
            const std::u16string folder = Vorlane::GetDirectoryName(path);
            if (!Vorlane::IsBlank(folder)) Vorlane::CreateDirectories(folder);
            Vorlane::CreateNewFile(path, content.view());
            return path;
          }
        }
      } catch (const std::exception& e) {
        failure = u"Could not create keyfile: " + Vorlane::ErrorMessage(e);
      }
    }
    ShowFailureAndWait(box, failure);
  }
}

}  // namespace Program
