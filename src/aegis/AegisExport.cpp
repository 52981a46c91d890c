#include "aegis/AegisExport.h"

#include <optional>

#include "aegis/AegisExportBuilder.h"
#include "console/Popups.h"
#include "console/StatusScreens.h"
#include "crypto/StackScrub.h"
#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "platform/GuardedSave.h"
#include "platform/PrivateFolder.h"
#include "platform/TypedPath.h"
#include "platform/Utf16.h"
#include "vault/AppState.h"

namespace Program {
namespace {

using Vorlane::ConsoleColor;

constexpr std::u16string_view kTitle = u"EXPORT - AEGIS";
constexpr std::u16string_view kPasswordTitle = u"EXPORT - AEGIS PASSWORD";
constexpr std::int32_t kResultPauseMs = 3000;

struct ExportForm {
  std::u16string_view title;
  std::u16string_view subtitle;
  std::optional<std::u16string_view> hint;
  std::u16string_view statusPrefix;
};

constexpr ExportForm kPlaintextForm{u"EXPORT - AEGIS JSON", u"Creates a plaintext Aegis JSON export.",
                                    u"Warning: plaintext export contains all TOTP secrets unencrypted.",
                                    u"Aegis JSON exported: "};
constexpr ExportForm kEncryptedForm{u"EXPORT - AEGIS ENCRYPTED JSON",
                                    u"Creates a password-encrypted Aegis JSON vault.", std::nullopt,
                                    u"Encrypted Aegis JSON exported: "};

// The target the user names, or nullopt when the export ends here.
std::optional<std::u16string> AskTarget(const ExportForm& form, const std::u16string& defaultName) {
  const std::optional<std::u16string> answer = ShowTextInputPopup(
      form.title, form.subtitle, u"Output file [" + defaultName + u"]:", defaultName, form.hint);
  if (!answer) return std::nullopt;
  const std::u16string typed = Vorlane::TrimTypedPath(*answer);
  try {
    // Only an answer of nothing but quotes lands in the per-user data folder,
    // and only while it is private to this user; an empty answer is the
    // default name, which resolves like any other.
    if (Vorlane::IsBlank(typed)) {
      Vorlane::EnsurePrivateFolder(s_settingsDirectory);
      return Vorlane::CombinePath(s_settingsDirectory, defaultName);
    }
    return Vorlane::MakeAbsolutePath(typed);
  } catch (const std::exception& error) {
    ShowMessagePopup(kTitle, u"Invalid output path: " + Vorlane::ErrorMessage(error), ConsoleColor::Red);
    return std::nullopt;
  }
}

bool AskOverwrite() {
  return ShowConfirmPopup(u"OVERWRITE FILE", u"Output file already exists. Overwrite it?", u"Overwrite", u"Cancel");
}

enum class TargetAnswer { Free, Overwrite, Cancel };

// What is at the name itself decides, not what a link there points to: a
// link to a folder or a dangling link would otherwise count as a folder or
// as nothing and be replaced without a question. Only a real folder is let
// through unasked, to fail at the rename.
TargetAnswer AskAboutTarget(const std::u16string& target) {
  const Vorlane::FileKind kind = Vorlane::GetFileKindAtName(target);
  if (kind == Vorlane::FileKind::Missing || kind == Vorlane::FileKind::Directory) return TargetAnswer::Free;
  return AskOverwrite() ? TargetAnswer::Overwrite : TargetAnswer::Cancel;
}

// The export password, typed twice. nullopt when cancelled or refused
// (already reported); both typed arrays wipe themselves.
std::optional<Vorlane::SecureChars> AskPassword() {
  constexpr std::u16string_view subtitle = u"Set the password that will protect the encrypted Aegis export.";
  std::optional<Vorlane::SecureChars> password = ShowPasswordInputPopup(kPasswordTitle, subtitle, u"Export password:");
  if (!password) return std::nullopt;
  if (password->empty()) {
    ShowMessagePopup(kPasswordTitle, u"Password cannot be empty.", ConsoleColor::Red);
    return std::nullopt;
  }
  const std::optional<Vorlane::SecureChars> confirmation = ShowPasswordInputPopup(
      kPasswordTitle, u"Re-enter the export password to confirm it.", u"Confirm password:");
  if (!confirmation) return std::nullopt;
  if (!PasswordsEqual(password->view(), confirmation->view())) {
    ShowMessagePopup(kPasswordTitle, u"Passwords do not match.", ConsoleColor::Red);
    return std::nullopt;
  }
  return password;
}

// Builds and writes the file; the database and file images wipe themselves
// however this ends. The file holds every secret, so it goes through the
// program's one writer: written 0600 with no name (or a fresh one) until it
// is whole, never through anything at a temporary name, and renamed into
// place; a failed write leaves nothing. A link at the target is replaced,
// not followed. Without a confirmed overwrite nothing is replaced: a file
// that appeared at the name while the passwords were typed gets the
// overwrite question now. Answers false when the user cancelled there.
bool WriteExport(const std::u16string& target, const Vorlane::SecureChars* password, bool overwriteConfirmed) {
  const Vorlane::SecureBytes database = BuildAegisVaultContent(s_entries);
  const Vorlane::SecureBytes file = password != nullptr ? BuildEncryptedAegisExport(database.view(), password->view())
                                                        : BuildPlaintextAegisExport(database.view());
  const std::u16string folder = Vorlane::GetDirectoryName(target);
  if (!folder.empty()) Vorlane::CreateDirectories(folder, 0700);
  Vorlane::SaveRules rules;
  rules.followLink = false;
  const auto save = [&](bool mayReplace) {
    return Vorlane::SaveFileGuarded(target, file.view(), [&](std::u16string_view) { return mayReplace; }, rules);
  };
  if (save(overwriteConfirmed) != Vorlane::GuardedSaveOutcome::Declined) return true;
  if (!AskOverwrite()) return false;
  save(true);
  return true;
}

}  // namespace

std::u16string DefaultAegisExportName(std::u16string_view vaultName, bool encrypted) {
  return Vorlane::GetFileNameWithoutExtension(vaultName) +
         (encrypted ? u"-aegis-encrypted.json" : u"-aegis.json");
}

void ExportAegis(bool encrypted) {
  if (s_entries.empty()) {
    (void)ShowTextInputPopup(kTitle, u"The vault contains no TOTP entries to export.",
                             u"Press Enter or Esc to return:", std::nullopt, std::nullopt);
    return;
  }
  const ExportForm& form = encrypted ? kEncryptedForm : kPlaintextForm;
  const std::optional<std::u16string> target = AskTarget(form, DefaultAegisExportName(s_vaultName, encrypted));
  if (!target) return;
  const TargetAnswer targetAnswer = AskAboutTarget(*target);
  if (targetAnswer == TargetAnswer::Cancel) return;

  std::optional<Vorlane::SecureChars> password;
  if (encrypted) {
    password = AskPassword();
    if (!password) return;
  }
  try {
    // Building the file carries every secret's text through the vector
    // registers and the stack below, as a key derivation carries its key.
    const Vorlane::StackScrubOnExit scrub;
    if (!WriteExport(*target, password ? &*password : nullptr, targetAnswer == TargetAnswer::Overwrite)) return;
  } catch (const Vorlane::ConsoleError&) {
    throw;
  } catch (const std::exception& error) {
    ShowMessagePopup(kTitle, u"Could not export Aegis vault: " + Vorlane::ErrorMessage(error), ConsoleColor::Red);
    return;
  }
  password.reset();
  ShowStatus(std::u16string(form.statusPrefix) + *target, ConsoleColor::Green, kResultPauseMs);
}

}  // namespace Program
