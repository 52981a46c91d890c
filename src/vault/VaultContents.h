#pragma once
// The vault contents: the plaintext a vault file carries. Written in the
// current schema only; read in every schema there has been.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/SecureBuffer.h"
#include "totp/TotpEntry.h"

namespace Program {

inline constexpr std::int32_t kCurrentVaultSchema = 8;

// The limits a reader enforces, and so the limits a save keeps to; the
// limits of one entry sit beside TotpEntry.
inline constexpr std::size_t kMaxVaultNameLength = 100;  // UTF-16 units
inline constexpr std::uint32_t kMaxVaultEntries = 100000;
// The texts of an entry have no limit of their own, so the file as a whole
// has one: room for the most entries, each with the longest secret and a
// generous allowance of text, while a file far beyond it (or one still
// growing) is refused before it can exhaust memory.
inline constexpr std::uint64_t kMaxVaultFileBytes = 256ull * 1024 * 1024;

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

// What contents of any schema hold, read and checked. The entries own
// their secrets, which are wiped when the value goes.
struct VaultContents {
  std::u16string VaultName;
  bool HideCodes;
  bool ExpirationSound;
  bool AutomaticSave;
  std::int32_t FieldBits;  // as the current schema means them
  std::vector<TotpEntry> Entries;
};

// Reads and checks contents of any schema; raises on the first fault and
// touches nothing else. Schemas without a stored name take it from the file
// name of `vaultPath`; settings a schema did not store take the values a
// fresh run has.
VaultContents ReadVaultContents(std::span<const std::uint8_t> contents, std::u16string_view vaultPath);

// Makes the read contents the open vault's name, entries and stored
// settings; the entries replaced have their secrets zeroed.
void ApplyVaultContents(VaultContents contents) noexcept;

// Reads the contents for the vault at s_vaultPath and, only when all of
// them are valid, applies them. A failure changes nothing.
void LoadVaultPlaintext(std::span<const std::uint8_t> contents);

}  // namespace Program
