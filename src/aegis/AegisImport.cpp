#include "aegis/AegisImport.h"

#include <optional>
#include <string>

#include "aegis/AegisBackupOpener.h"
#include "aegis/AegisImportEntries.h"
#include "aegis/ImportMerge.h"
#include "aegis/Json.h"
#include "console/FormScreen.h"
#include "console/Popups.h"
#include "console/ScreenFrame.h"
#include "console/StatusScreens.h"
#include "platform/Current.h"
#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "platform/TypedPath.h"
#include "platform/Utf16.h"
#include "vault/AppState.h"
#include "vault/VaultFile.h"

namespace Program {
namespace {

using Vorlane::ConsoleColor;
using Program::JsonValue;

constexpr std::u16string_view kTitle = u"IMPORT - AEGIS";
constexpr std::u16string_view kFailurePrefix = u"Could not import Aegis export: ";
constexpr std::int32_t kResultPauseMs = 3000;

// A backup file as large as the import reads, at 8 bytes a value, is still
// within what the parser takes.
static_assert(kMaxAegisBackupBytes / 8 <= Program::kMaxJsonValues);

void ShowImportPopup(std::u16string_view message) { ShowMessagePopup(kTitle, message, ConsoleColor::Red); }

// The password popup and the decryption. nullopt when the user cancelled or
// the backup did not open (already reported).
std::optional<JsonValue> OpenEncryptedDatabase(const JsonValue& root) {
  std::optional<Vorlane::SecureChars> password = ShowPasswordInputPopup(
      u"IMPORT - AEGIS PASSWORD", u"This Aegis backup is encrypted.", u"Aegis vault password:");
  if (!password) return std::nullopt;
  JsonValue database;
  try {
    Vorlane::SecureBytes text = DecryptAegisDatabase(root, password->view());
    password->Wipe();
    database = Program::ParseJson(std::move(text), Program::kLenientJson);
  } catch (const Vorlane::CryptographicError&) {
    password->Wipe();
    ShowImportPopup(u"Could not decrypt Aegis backup. The password may be incorrect or the backup may be damaged.");
    return std::nullopt;
  }
  if (!database.IsObject()) throw Vorlane::InvalidDataError(u"Decrypted Aegis database is not a JSON object.");
  return database;
}

bool ConfirmSummary(const AegisImportBatch& batch) {
  const FormScreen form(u"Import - Aegis Authenticator");
  Vorlane::Console& console = Vorlane::CurrentConsole();
  console.WriteLine(u"  TOTP entries ready to import : " +
                    Vorlane::ToU16(static_cast<std::int64_t>(batch.ready.size())));
  console.WriteLine(u"  Unsupported entries skipped  : " + Vorlane::ToU16(batch.unsupported));
  console.WriteLine(u"  Invalid entries skipped      : " + Vorlane::ToU16(batch.invalid));
  console.WriteLine();
  console.WriteLine(u"  Import these entries into the current vault? (Y/N)");
  return ReadKeyOnForm().Key == Vorlane::ConsoleKey::A + (u'Y' - u'A');
}

// Everything from reading the file on; errors reach the caller's handler.
void ImportFile(const std::u16string& path) {
  // The parsed trees keep the file image and wipe their bytes when they go.
  const JsonValue root =
      Program::ParseJson(Vorlane::ReadRegularFile(path, kMaxAegisBackupBytes), Program::kLenientJson);

  std::optional<JsonValue> decrypted;
  const JsonValue* database = &root;
  switch (TellAegisBackupForm(root)) {
    case AegisBackupForm::Plaintext: database = root.Find("db"); break;
    case AegisBackupForm::BareDatabase: break;
    case AegisBackupForm::Encrypted:
      decrypted = OpenEncryptedDatabase(root);
      if (!decrypted) return;
      database = &*decrypted;
      break;
  }

  AegisImportBatch batch = ReadAegisEntries(*database);
  if (batch.ready.empty()) {
    ShowErrorAndWait(batch.unsupported > 0 ? u"No supported TOTP entries were found in the Aegis export."
                                           : u"No valid TOTP entries were found in the Aegis export.");
    return;
  }
  if (!ConfirmSummary(batch)) {
    ZeroSecrets(batch.ready);
    return;
  }

  const ImportCounts counts = MergeImportedEntries(std::move(batch.ready));
  const bool changed = counts.added + counts.overwritten > 0;
  if (changed && s_automaticSave) {
    try {
      SaveVault();
    } catch (const VaultChangedError&) {
      // The merge stands: the entries are in this window, and a later
      // save that the user lets overwrite the other file writes them.
      ShowErrorAndWait(kImportKeptUnsaved);
      return;
    }
  }
  ShowStatus(BuildImportStatusText(counts, s_automaticSave),
             changed && !s_automaticSave ? ConsoleColor::Yellow : ConsoleColor::Green, kResultPauseMs);
}

}  // namespace

void ImportAegis() {
  const std::optional<std::u16string> answer = ShowTextInputPopup(
      kTitle, u"Supports plaintext and password-encrypted Aegis JSON exports.", u"Aegis JSON file:", std::nullopt,
      std::nullopt);
  if (!answer) return;
  const std::u16string typed = Vorlane::TrimTypedPath(*answer);
  if (Vorlane::IsBlank(typed)) return;

  std::u16string path;
  try {
    path = Vorlane::MakeAbsolutePath(typed);
  } catch (const std::exception& error) {
    ShowImportPopup(u"Invalid path: " + Vorlane::ErrorMessage(error));
    return;
  }
  // A FIFO or device counts as a file here and is then refused, without
  // blocking, by the read.
  const Vorlane::FileKind kind = Vorlane::GetFileKind(path);
  if (kind == Vorlane::FileKind::Missing || kind == Vorlane::FileKind::Directory) {
    ShowImportPopup(u"Aegis import file does not exist.");
    return;
  }

  try {
    ImportFile(path);
  } catch (const Vorlane::ConsoleError&) {
    throw;
  } catch (const Program::JsonError& error) {
    ShowErrorAndWait(u"Invalid Aegis JSON: " + error.Message());
  } catch (const std::exception& error) {
    ShowErrorAndWait(std::u16string(kFailurePrefix) + Vorlane::ErrorMessage(error));
  }
}

}  // namespace Program
