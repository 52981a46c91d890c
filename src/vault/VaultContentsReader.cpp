#include <algorithm>
#include <string_view>

#include "platform/Errors.h"
#include "platform/PageMemory.h"
#include "platform/FileSystem.h"
#include "platform/Utf16.h"
#include "totp/Base32.h"
#include "vault/BinaryReader.h"
#include "vault/EntrySecretPool.h"
#include "vault/EntryTextArena.h"
#include "vault/VaultContents.h"

namespace Program {
namespace {

// How entries are laid out, by the schemas that used each layout.
enum class EntryLayout {
  NameAndBase32,     // schemas 1-2: no issuer, account or notes
  FullBase32,        // schemas 3-5: the secret as Base32 text
  FullRawSecret,     // schemas 6-8: the secret as counted raw bytes
};

EntryLayout LayoutOf(std::int32_t schema) {
  if (schema <= 2) return EntryLayout::NameAndBase32;
  if (schema <= 5) return EntryLayout::FullBase32;
  return EntryLayout::FullRawSecret;
}

// The smallest an entry can be in each layout: lets the list be sized for
// the stated count without letting a tiny damaged file ask for a huge one.
std::size_t MinimumEntrySize(EntryLayout layout) {
  switch (layout) {
    case EntryLayout::NameAndBase32: return 2 + 12;
    case EntryLayout::FullBase32: return 5 + 12;
    case EntryLayout::FullRawSecret: return 4 + 4 + 1 + 12;
  }
  return 1;
}

[[noreturn]] void Invalid(std::u16string_view message) { throw Vorlane::CryptographicError(std::u16string(message)); }

constexpr std::u16string_view kInvalidEntry = u"Vault contains an invalid TOTP entry.";

SecretBuffer ReadRawSecret(Program::BinaryReader& reader, EntrySecretPool& secrets) {
  const std::int32_t length = reader.ReadInt32();
  if (length < 1 || length > kMaxSecretLength) Invalid(u"Vault contains an invalid TOTP secret length.");
  if (static_cast<std::size_t>(length) > reader.Remaining())
    throw Vorlane::EndOfDataError(u"Vault ended while reading a TOTP secret.");
  return secrets.Add(reader.ReadBytes(static_cast<std::size_t>(length)));
}

SecretBuffer DecodeBase32Secret(const Vorlane::SecureChars& text) {
  const std::u16string_view view(text.data(), text.size());
  if (!IsValidSecret(view)) Invalid(kInvalidEntry);
  return MakeSecret(Base32::Decode(view));
}

// Built in its place at the end of the list: no entry is moved.
void ReadEntryInto(std::vector<TotpEntry>& entries, EntryTextArena& texts, EntrySecretPool& secrets,
                   Program::BinaryReader& reader, EntryLayout layout) {
  EntryTextArena::Utf8Texts text;  // name, issuer, account, notes
  text[0] = reader.ReadStringBytes();
  if (layout != EntryLayout::NameAndBase32) {
    text[1] = reader.ReadStringBytes();
    text[2] = reader.ReadStringBytes();
  }
  SecretBuffer secret;
  Vorlane::SecureChars secretText;
  if (layout == EntryLayout::FullRawSecret)
    secret = ReadRawSecret(reader, secrets);
  else
    secretText = reader.ReadSecureString();
  const std::int32_t digits = reader.ReadInt32();
  const std::int32_t period = reader.ReadInt32();
  const std::int32_t algorithm = reader.ReadInt32();
  if (layout != EntryLayout::NameAndBase32) text[3] = reader.ReadStringBytes();
  if (layout != EntryLayout::FullRawSecret) {
    secret = DecodeBase32Secret(secretText);
    secretText.Wipe();
  }

  TotpEntryTexts entryTexts = texts.Add(text);
  const std::u16string_view name(entryTexts.Start.get(), entryTexts.NameLength);
  if (Vorlane::IsBlank(name) || secret->empty() || digits < kMinDigits || digits > kMaxDigits ||
      period < kMinPeriodSeconds || period > kMaxPeriodSeconds ||
      static_cast<std::uint32_t>(algorithm) > static_cast<std::uint32_t>(kMaxAlgorithm)) {
    secret->ZeroInPlace();
    Invalid(kInvalidEntry);
  }
  entries.emplace_back(std::move(entryTexts), std::move(secret), digits, period, static_cast<TotpAlgorithm>(algorithm));
}

// Entries read before a failure are dropped; their secrets are zeroed as
// their buffers go.
struct PendingEntries {
  std::vector<TotpEntry> entries;
  ~PendingEntries() {
    for (const TotpEntry& entry : entries) entry.SecretBytes()->ZeroInPlace();
  }
};

}  // namespace

VaultContents ReadVaultContents(std::span<const std::uint8_t> contents, std::u16string_view vaultPath) {
  Program::BinaryReader reader(contents);

  const std::int32_t schema = reader.ReadInt32();
  if (schema < 1 || schema > kCurrentVaultSchema)
    Invalid(u"Unsupported vault schema: " + Vorlane::ToU16(schema) + u".");

  std::u16string vaultName =
      schema >= 4 ? reader.ReadString() : Vorlane::GetFileNameWithoutExtension(vaultPath);
  if (Vorlane::IsBlank(vaultName) || vaultName.size() > kMaxVaultNameLength)
    Invalid(u"Vault contains an invalid vault name.");

  const bool hideCodes = reader.ReadBool();
  const bool expirationSound = schema >= 2 ? reader.ReadBool() : false;
  const bool automaticSave = schema >= 5 ? reader.ReadBool() : true;
  std::int32_t fieldBits = schema >= 7 ? reader.ReadInt32() : kFieldProgressBar;
  constexpr std::int32_t kKnownFields = kFieldIssuer | kFieldAccount | kFieldCountdown | kFieldProgressBar | kFieldNote;
  if ((fieldBits & ~kKnownFields) != 0) Invalid(u"Vault contains invalid TOTP screen settings.");
  // The note bit came with schema 8; before it the bit meant nothing.
  if (schema < 8) fieldBits &= ~kFieldNote;

  const std::int32_t count = reader.ReadInt32();
  if (static_cast<std::uint32_t>(count) > kMaxVaultEntries) Invalid(u"Invalid vault entry count.");

  const EntryLayout layout = LayoutOf(schema);
  PendingEntries pending;
  EntryTextArena texts(reader.Remaining());
  pending.entries.reserve(
      std::min(static_cast<std::size_t>(count), reader.Remaining() / MinimumEntrySize(layout) + 1));
  Vorlane::AdviseHugePages(pending.entries.data(), pending.entries.capacity() * sizeof(TotpEntry));
  EntrySecretPool secrets(pending.entries.capacity());
  for (std::int32_t i = 0; i < count; ++i) ReadEntryInto(pending.entries, texts, secrets, reader, layout);

  if (reader.Remaining() != 0) Invalid(u"Unexpected trailing vault data.");
  texts.Finish();

  VaultContents read{std::move(vaultName), hideCodes, expirationSound, automaticSave, fieldBits, {}};
  read.Entries.swap(pending.entries);
  return read;
}

}  // namespace Program
