#include "access/Unlock.h"

#include <string>
#include <utility>

#include "access/KeyfileDigest.h"
#include "console/Kit.h"
#include "crypto/Sha256.h"
#include "platform/Current.h"
#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "vault/AppState.h"
#include "vault/EncryptionEngine.h"
#include "vault/VaultContents.h"

namespace Program {
namespace {

constexpr int kMaxAttempts = 3;
constexpr int kPauseBeforeRetryMs = 500;

void WriteColouredLine(std::u16string_view text, Vorlane::ConsoleColor colour) {
  Vorlane::Console& console = Vorlane::CurrentConsole();
  console.SetForegroundColor(colour);
  console.WriteLine(text);
  console.ResetColor();
}

// Below the header drawn by the attempt's form.
void DrawUnlockScreen() {
  Vorlane::Console& console = Vorlane::CurrentConsole();
  console.WriteLine(u"  Vault: " + s_vaultPath);
  console.WriteLine();
}

// What a successful attempt hands to the application state. The copies are
// made before the contents are committed, so that nothing can fail between
// the commit of the contents and the commit of the credentials.
struct Credentials {
  Vorlane::SecureChars password;
  std::optional<Vorlane::SecureBytes> keyfileHash;
  Vorlane::SecureBytes fileDigest;
};

void CommitCredentials(Credentials credentials) noexcept {
  s_vaultPassword = std::move(credentials.password);
  s_vaultFileDigest = std::move(credentials.fileDigest);
  s_keyfileEnabled = credentials.keyfileHash.has_value();
  ClearActiveKeyfileHash();
  if (credentials.keyfileHash) s_activeKeyfileHash = std::move(credentials.keyfileHash);
}

enum class AttemptResult { Opened, Cancelled };

// Steps after the password: read the file, ask for the keyfile when the file
// wants one, decrypt, validate and commit. Raises what went wrong; every
// buffer it holds wipes itself on the way out.
AttemptResult OpenWithPassword(const Vorlane::SecureChars& password) {
  std::optional<Vorlane::SecureBytes> keyfileHash;
  Vorlane::SecureBytes contents;
  Vorlane::SecureBytes fileDigest;
  {
    const Vorlane::SecureBytes image = Vorlane::ReadRegularFile(s_vaultPath, kMaxVaultFileBytes);
    fileDigest = Vorlane::Sha256(image.view());
    if (EncryptionEngine::RequiresKeyfile(image.view())) {
      WriteColouredLine(u"  This vault also requires its keyfile.", Vorlane::ConsoleColor::DarkGray);
      keyfileHash = PromptForKeyfileHash(u"  Keyfile path: ");
      if (!keyfileHash) return AttemptResult::Cancelled;
    }
    std::span<const std::uint8_t> hash;
    if (keyfileHash) hash = keyfileHash->view();
    contents = EncryptionEngine::Decrypt(image.view(), password.view(), hash);
  }  // the file image is wiped here, whether decryption returned or raised

  Credentials credentials{password.Clone(), std::nullopt, std::move(fileDigest)};
  if (keyfileHash) credentials.keyfileHash = keyfileHash->Clone();
  LoadVaultPlaintext(contents.view());
  contents.Wipe();
  CommitCredentials(std::move(credentials));
  return AttemptResult::Opened;
}

}  // namespace

bool UnlockExistingVault() {
  for (int attempt = 1; attempt <= kMaxAttempts; ++attempt) {
    const FormScreen form(u"Unlock Vault");
    DrawUnlockScreen();
    std::optional<Vorlane::SecureChars> password = ReadPassword(u"  Master password: ");
    if (!password) return false;
    try {
      return OpenWithPassword(*password) == AttemptResult::Opened;
    } catch (const Vorlane::CryptographicError&) {
      password->Wipe();
      Vorlane::CurrentConsole().WriteLine();
      WriteColouredLine(u"  Incorrect password/keyfile or damaged vault.", Vorlane::ConsoleColor::Red);
      if (attempt < kMaxAttempts) Vorlane::CurrentClock().Sleep(kPauseBeforeRetryMs);
    } catch (const Vorlane::ConsoleError&) {
      // A console that fails cannot show the error either; the caller's
      // clean-up deals with it.
      throw;
    } catch (const std::exception& error) {
      password->Wipe();
      ShowErrorAndWait(u"Could not open vault: " + Vorlane::ErrorMessage(error));
      return false;
    }
  }
  return false;
}

std::optional<Vorlane::SecureBytes> PromptForKeyfileHash(std::u16string_view prompt) {
  for (;;) {
    std::optional<std::u16string> answer = ReadLineOrCancel(prompt);
    if (!answer) return std::nullopt;
    KeyfileDigestResult result = TakeKeyfileDigest(*answer, s_vaultPath);
    switch (result.outcome) {
      case KeyfileOutcome::Digest:
        return std::move(result.digest);
      case KeyfileOutcome::Blank:
        WriteColouredLine(u"  Enter a keyfile path, or press ESC to cancel.", Vorlane::ConsoleColor::Yellow);
        break;
      case KeyfileOutcome::VaultFile:
        WriteColouredLine(u"  " + std::u16string(kKeyfileIsVaultMessage), Vorlane::ConsoleColor::Yellow);
        break;
      case KeyfileOutcome::VaultTempFile:
        WriteColouredLine(u"  " + std::u16string(kKeyfileIsVaultTempMessage), Vorlane::ConsoleColor::Yellow);
        break;
      case KeyfileOutcome::Unreadable:
        WriteColouredLine(u"  Could not read keyfile: " + result.errorMessage, Vorlane::ConsoleColor::Yellow);
        break;
    }
  }
}

}  // namespace Program
