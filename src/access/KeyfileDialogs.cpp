// The ENABLE KEYFILE dialog and its line input with the K key.
#include "access/KeyfileDialogs.h"

#include <exception>
#include <memory>
#include <string>

#include "access/KeyfileDigest.h"
#include "console/LineEditor.h"
#include "console/PopupBox.h"
#include "console/PopupField.h"
#include "console/PopupLayer.h"
#include "platform/Current.h"
#include "platform/Errors.h"
#include "platform/SecureBuffer.h"
#include "vault/AppState.h"

namespace Program {

using PopupDetail::PopupBox;
using Vorlane::ConsoleColor;
namespace Key = Vorlane::ConsoleKey;

namespace {

constexpr std::int32_t kInputRow = 10;

void DrawEnableKeyfileBox(const PopupBox& box, const std::optional<std::u16string>& error) {
  box.DrawTop();
  box.Line(1, u"ENABLE KEYFILE", ConsoleColor::White);
  box.EmptyLine(2);
  box.Line(3, u"A keyfile is an additional secret used together with your master password.", ConsoleColor::Yellow);
  box.Line(4, u"It can be any of your files or a file created here.", ConsoleColor::Yellow);
  box.Line(5, u"The exact bytes of the file become part of the vault's unlock credentials.", ConsoleColor::Yellow);
  box.Line(6, u"If the keyfile is lost or even a single byte changes, the vault cannot be", ConsoleColor::Yellow);
  box.Line(7, u"unlocked. Keep a secure backup and enable this only if you understand the risk.", ConsoleColor::Yellow);
  box.EmptyLine(8);
  box.Line(9, u"Keyfile path:", ConsoleColor::Gray);
  box.EmptyLine(kInputRow);
  std::int32_t next = kInputRow + 1;
  if (error) {
    box.Line(next++, *error, ConsoleColor::Red);
    box.EmptyLine(next++);
  }
  box.Line(next, u"Enter  Use path    K  Create Keyfile    Esc  Cancel", ConsoleColor::DarkGray);
  box.DrawBottom();
}

// The whole dialog for the window's size now, with the path typed so far in
// its field and the cursor after it.
PopupBox EnableKeyfileBox(bool withError) { return PopupBox(62, 88, withError ? 17 : 15, withError ? 15 : 13); }

PopupBox DrawEnableKeyfileDialog(const std::optional<std::u16string>& error, std::u16string_view typed) {
  const PopupBox box = EnableKeyfileBox(error.has_value());
  DrawEnableKeyfileBox(box, error);
  box.OpenField(kInputRow, typed);
  return box;
}

// Where ENABLE KEYFILE was last drawn, shared with what CREATE KEYFILE
// draws over it. A window too short for the box scrolls while the box is
// drawn, so its place worked out again afterwards would lie elsewhere.
struct EnablePlace {
  std::optional<PopupBox> drawn;
  bool enableOpen = true;
  bool createOpen = false;
};

// The box CREATE KEYFILE lies over: where ENABLE KEYFILE was really drawn,
// while CREATE KEYFILE is open or once ENABLE KEYFILE is closed (its remains
// are drawn just before). A CREATE KEYFILE that closed under an ENABLE
// KEYFILE still open is drawn, among the remains, where the ENABLE KEYFILE
// drawn next covers it: for the window as it is.
PopupBox CreateKeyfilePlace(const EnablePlace& place, bool withError) {
  if (place.drawn && (place.createOpen || !place.enableOpen)) return *place.drawn;
  return EnableKeyfileBox(withError);
}

// The refusal text for a typed answer that gave no digest.
std::u16string RefusalText(const KeyfileDigestResult& result) {
  switch (result.outcome) {
    case KeyfileOutcome::Blank: return u"Enter a keyfile path, press K to create one, or Esc to cancel.";
    case KeyfileOutcome::VaultFile: return std::u16string(kKeyfileIsVaultMessage);
    case KeyfileOutcome::VaultTempFile: return std::u16string(kKeyfileIsVaultTempMessage);
    case KeyfileOutcome::Unreadable:
    case KeyfileOutcome::Digest: break;
  }
  return u"Could not read keyfile: " + result.errorMessage;
}

}  // namespace

std::optional<Vorlane::SecureBytes> PromptForKeyfileHashPopup() {
  Vorlane::Console& console = Vorlane::CurrentConsole();
  PopupDetail::PopupLayer layer;
  std::optional<std::u16string> error;
  // The path last shown in the field stays in view once the dialog closes;
  // like the answer itself, it is no secret.
  std::u16string shownLast;
  const auto place = std::make_shared<EnablePlace>();
  const auto draw = [place](const std::optional<std::u16string>& shownError, std::u16string_view typed) {
    PopupBox box = DrawEnableKeyfileDialog(shownError, typed);
    place->drawn = box;
    return box;
  };
  const auto close = [&] {
    place->enableOpen = false;
    layer.Close([draw, error, shownLast] {
      (void)draw(error, shownLast);
      Vorlane::CurrentConsole().ResetColor();
    });
  };
  for (;;) {
    // Fresh geometry every pass, so a resized window moves the box.
    PopupDetail::PopupField field(layer, [&error, &draw](std::u16string_view typed) { return draw(error, typed); });
    const std::optional<std::u16string> answer = ReadLineOrCancelWithKeyfileCreate(u"", field.Keys(), field.Room());
    shownLast = field.Shown();
    console.ResetColor();
    if (!answer) {
      close();
      return std::nullopt;
    }

    if (*answer == kCreateKeyfileSentinel) {
      // Under the CREATE KEYFILE box, drawn where this box stands.
      layer.Showing([&] { (void)draw(error, {}); });
      place->createOpen = true;
      const std::optional<std::u16string> created = PopupDetail::CreateStrongKeyfilePopupOver(
          [place, withError = error.has_value()] { return CreateKeyfilePlace(*place, withError); });
      place->createOpen = false;
      layer.Showing(nullptr);
      if (!created) {
        error.reset();
        continue;
      }
      // The digest comes from the file as written, never from the bytes in
      // memory, so what unlocks later is exactly what is on the disk.
      try {
        std::optional<Vorlane::SecureBytes> digest = ComputeKeyfileDigest(*created);
        close();
        return digest;
      } catch (const std::exception& e) {
        error = u"Could not read generated keyfile: " + Vorlane::ErrorMessage(e);
        continue;
      }
    }

    KeyfileDigestResult result = TakeKeyfileDigest(*answer, s_vaultPath, /*refuseVaultTempFile=*/true);
    if (result.outcome == KeyfileOutcome::Digest) {
      close();
      return std::move(result.digest);
    }
    error = RefusalText(result);
  }
}

std::optional<std::u16string> ReadLineOrCancelWithKeyfileCreate(std::u16string_view prompt) {
  Vorlane::Console& console = Vorlane::CurrentConsole();
  return ReadLineOrCancelWithKeyfileCreate(prompt, [&console](std::u16string_view) { return console.ReadKey(); });
}

std::optional<std::u16string> ReadLineOrCancelWithKeyfileCreate(
    std::u16string_view prompt, const std::function<Vorlane::KeyInfo(std::u16string_view)>& readKey,
    const std::function<std::size_t()>& echoRoom) {
  Vorlane::Console& console = Vorlane::CurrentConsole();
  if (!prompt.empty()) console.Write(prompt);
  // K on the empty field ends the line as Esc does, and answers for itself.
  bool create = false;
  const std::optional<Vorlane::SecureChars> line =
      EditLine(LineEcho{false, echoRoom}, [&](std::u16string_view typed) {
        Vorlane::KeyInfo key = readKey(typed);
        if (key.Key == Key::A + ('K' - 'A') && typed.empty()) {
          create = true;
          key = Vorlane::KeyInfo{Key::Escape, u'\x1b', 0};
        }
        return key;
      });
  if (create) return std::u16string(kCreateKeyfileSentinel);
  if (!line) return std::nullopt;
  console.WriteLine();
  return std::u16string(line->begin(), line->end());
}

}  // namespace Program
