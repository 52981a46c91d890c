// The CREATE KEYFILE dialog: a new keyfile of 32 random bytes at a typed path.
#include <exception>
#include <string>

#include "access/KeyfileDialogs.h"
#include "access/KeyfileDigest.h"
#include "console/PopupBox.h"
#include "console/PopupField.h"
#include "console/PopupLayer.h"
#include "console/Prompts.h"
#include "crypto/Random.h"
#include "platform/Current.h"
#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "platform/GuardedSave.h"
#include "platform/TypedPath.h"
#include "platform/Utf16.h"
#include "vault/AppState.h"

namespace Program {

using PopupDetail::PopupBox;
using Vorlane::ConsoleColor;

namespace {

constexpr std::size_t kKeyfileLength = 32;
constexpr std::int32_t kErrorRow = 6;
constexpr std::int32_t kLabelRow = 7;
constexpr std::int32_t kInputRow = 8;
constexpr std::int32_t kRowsDrawn = 10;

void DrawCreateKeyfileBox(const PopupBox& box) {
  box.DrawTop();
  box.Line(1, u"CREATE KEYFILE", ConsoleColor::White);
  box.EmptyLine(2);
  box.Line(3, u"A keyfile is going to be generated.", ConsoleColor::Yellow);
  box.EmptyLine(4);
  box.EmptyLine(5);
  box.EmptyLine(kErrorRow);
  box.Line(kLabelRow, u"Save keyfile as:", ConsoleColor::Gray);
  // The field's row has a frame of its own, the same as the ENABLE KEYFILE
  // row beneath: the typed name is framed wherever the box stands.
  box.EmptyLine(kInputRow);
  box.DrawBottom();
  Vorlane::CurrentConsole().ResetColor();
}

// The box over the one `place` gives for the window now, with the path
// typed so far.
PopupBox DrawCreateKeyfileDialog(const std::function<PopupBox()>& place, std::u16string_view typed) {
  const PopupBox over = place();
  const PopupBox box = PopupBox::At(over.Left(), over.Top(), over.Width(), over.Inner(), kRowsDrawn);
  DrawCreateKeyfileBox(box);
  box.OpenField(kInputRow, typed);
  return box;
}

void ShowFailure(const PopupBox& box, std::u16string_view message) {
  box.Line(kErrorRow, message, ConsoleColor::Red);
  box.Line(kLabelRow, u"Press any key to try again.", ConsoleColor::DarkGray);
}

// Whether the new file would land on the vault or on a name of the
// temporary files its saves write and rename over it. Besides the same path or the
// same existing file, a name that does not exist yet is caught when its
// folder is the vault's folder under another name (a link to it).
VaultFileClash FindNewKeyfileClash(const std::u16string& path) {
  const VaultFileClash clash = FindVaultFileClash(path, s_vaultPath, /*includeTempFile=*/true);
  if (clash != VaultFileClash::None || Vorlane::IsBlank(s_vaultPath)) return clash;
  const std::u16string vault = Vorlane::MakeAbsolutePath(s_vaultPath);
  if (!Vorlane::SameFile(Vorlane::GetDirectoryName(path), Vorlane::GetDirectoryName(vault))) {
    return VaultFileClash::None;
  }
  const std::u16string name = Vorlane::GetFileName(path);
  const std::u16string vaultName = Vorlane::GetFileName(vault);
  if (name == vaultName) return VaultFileClash::VaultFile;
  if (Vorlane::IsTemporarySaveName(name, vaultName)) return VaultFileClash::VaultTempFile;
  return VaultFileClash::None;
}

}  // namespace

std::optional<std::u16string> CreateStrongKeyfilePopup(std::int32_t left, std::int32_t top, std::int32_t width,
                                                       std::int32_t inner) {
  return PopupDetail::CreateStrongKeyfilePopupOver(
      [=] { return PopupBox::At(left, top, width, inner, kRowsDrawn); });
}

namespace PopupDetail {

std::optional<std::u16string> CreateStrongKeyfilePopupOver(std::function<PopupBox()> over) {
  Vorlane::Console& console = Vorlane::CurrentConsole();
  PopupLayer layer;
  // The path last shown in the field stays in view once the dialog closes;
  // like the answer itself, it is no secret.
  std::u16string shownLast;
  const auto close = [&] {
    layer.Close([over, shownLast] {
      (void)DrawCreateKeyfileDialog(over, shownLast);
      Vorlane::CurrentConsole().ResetColor();
    });
  };
  for (;;) {
    PopupField field(layer, [&over](std::u16string_view typed) { return DrawCreateKeyfileDialog(over, typed); });
    const std::optional<std::u16string> answer = ReadLineOrCancel(u"", field.Keys(), field.Room());
    shownLast = field.Shown();
    console.ResetColor();
    if (!answer) {
      close();
      return std::nullopt;
    }
    const std::u16string typed = Vorlane::TrimTypedPath(*answer);
    if (Vorlane::IsBlank(typed)) continue;

    std::u16string failure;
    {
      // Wiped when this block is left, whichever way.
      Vorlane::SecureBytes content(kKeyfileLength);
      try {
        Vorlane::RandomBytes(content.span());
        const std::u16string path = Vorlane::MakeAbsolutePath(typed);
        switch (FindNewKeyfileClash(path)) {
          case VaultFileClash::VaultFile: failure = kKeyfileOverwritesVaultMessage; break;
          case VaultFileClash::VaultTempFile: failure = kKeyfileOverwritesVaultTempMessage; break;
          case VaultFileClash::None: {
            const std::u16string folder = Vorlane::GetDirectoryName(path);
            if (!Vorlane::IsBlank(folder)) Vorlane::CreateDirectories(folder);
            Vorlane::CreateNewFile(path, content.view());
            close();
            return path;
          }
        }
      } catch (const std::exception& e) {
        failure = u"Could not create keyfile: " + Vorlane::ErrorMessage(e);
      }
    }
    ShowFailure(field.Box(), failure);
    (void)layer.ReadKey([&] {
      field.DrawAgain();
      ShowFailure(field.Box(), failure);
    });
  }
}

}  // namespace PopupDetail

}  // namespace Program
