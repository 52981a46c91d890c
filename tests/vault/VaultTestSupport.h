#pragma once
// Helpers for any test that needs vault files or a clean application
// state: cheap Argon2 costs, entries, contents, images and files. The
// temporary folder is support/TempFolder.h.
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kit/Seams.h"
#include "platform/FileSystem.h"
#include "platform/GuardedSave.h"
#include "platform/SecureBuffer.h"
#include "platform/Utf16.h"
#include "totp/TotpEntry.h"
#include "vault/AppState.h"
#include "vault/EncryptionEngine.h"
#include "vault/VaultContents.h"

namespace VaultTest {

// The least memory and passes a vault header may carry, spread over four
// lanes: fast enough for unit tests.
inline constexpr EncryptionEngine::Argon2Costs kCheapCosts{65536, 1, 4};

// Puts every field of the application state back to its start-up value.
inline void ResetAppState() {
  Program::UnloadVault();
  Program::SetLineFields({});
  Program::s_rememberVaultLocation = Program::kRememberVaultLocationAtStart;
}

inline Vorlane::SecureChars Chars(std::u16string_view text) { return Vorlane::SecureChars(text.data(), text.size()); }

inline Vorlane::SecureBytes Bytes(std::initializer_list<std::uint8_t> bytes) { return Vorlane::SecureBytes(bytes); }

// Current-schema contents with the given name and entries and default settings.
inline Vorlane::SecureBytes MakeContents(std::u16string_view vaultName, const std::vector<Program::TotpEntry>& entries,
                                         std::int32_t fieldBits = Program::kFieldProgressBar) {
  return Program::WriteVaultContents({vaultName, false, false, true, fieldBits, entries});
}

// A complete vault file image written with cheap costs.
inline Vorlane::SecureBytes MakeVaultImage(std::span<const std::uint8_t> contents, std::u16string_view password,
                                           std::span<const std::uint8_t> keyfileHash = {}) {
  EncryptionEngine::ScopedCostsForTesting cheap(kCheapCosts);
  return EncryptionEngine::Encrypt(contents, std::span<const char16_t>(password.data(), password.size()),
                                   keyfileHash);
}

// Writes a vault file at path (replacing any file there) holding the given
// name and entries, protected by the password and, when given, the keyfile digest.
inline void WriteVaultFile(std::u16string_view path, std::u16string_view vaultName,
                           const std::vector<Program::TotpEntry>& entries, std::u16string_view password,
                           std::span<const std::uint8_t> keyfileHash = {}) {
  Vorlane::SecureBytes contents = MakeContents(vaultName, entries);
  Vorlane::SecureBytes image = MakeVaultImage(contents.view(), password, keyfileHash);
  Vorlane::SaveFileGuarded(path, image.view(), [](std::u16string_view) { return true; });
}

}  // namespace VaultTest
