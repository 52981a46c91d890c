#pragma once
// The vault contents: the plaintext a vault file carries. Written in the
// current schema only; read in every schema there has been.
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/SecureBuffer.h"
#include "totp/TotpEntry.h"

namespace Program {

inline constexpr std::int32_t kCurrentVaultSchema = 8;

// The limits a reader enforces, and so the limits a save keeps to; the
// limits of one entry sit beside TotpEntry.
inline constexpr std::size_t kMaxVaultNameLength = 100;  // UTF-16 units
inline constexpr std::uint32_t kMaxVaultEntries = 100000;

// The TOTP-line flags as stored: bit 0 issuer, 1 account, 2 countdown,
// 3 progress bar, 4 note.
inline constexpr std::int32_t kFieldIssuer = 1 << 0;
inline constexpr std::int32_t kFieldAccount = 1 << 1;
inline constexpr std::int32_t kFieldCountdown = 1 << 2;
inline constexpr std::int32_t kFieldProgressBar = 1 << 3;
inline constexpr std::int32_t kFieldNote = 1 << 4;

// Everything the current schema stores, taken from wherever the caller
// holds it.
struct VaultContentsSource {
  std::u16string_view VaultName;
  bool HideCodes;
  bool ExpirationSound;
  bool AutomaticSave;
  std::int32_t FieldBits;
  std::span<const TotpEntry> Entries;
};

// The contents of the given values in the current schema. Checks no limit.
Vorlane::SecureBytes WriteVaultContents(const VaultContentsSource& source);

// The contents of the application state in the current schema; the caller
// owns and wipes the buffer.
Vorlane::SecureBytes BuildVaultPlaintext();

// Reads and checks contents of any schema and, only when all of it is
// valid, puts the vault's name, entries and stored settings into the
// application state. Schemas without a stored name take it from the file
// name of s_vaultPath. A failure changes nothing.
void LoadVaultPlaintext(std::span<const std::uint8_t> contents);

}  // namespace Program
