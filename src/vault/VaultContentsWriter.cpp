/*
 * Serializes the vault in the current schema into a buffer sized exactly beforehand.
 * WriteVaultContents writes the schema, name, three flags, field bits and entry count, then each
 * entry's name, issuer, account, counted raw secret, digits, period, algorithm and notes.
 * ExactSize must count these same bytes, or the buffer would grow. BuildVaultPlaintext supplies
 * the application state, with CurrentFieldBits packing the line flags into the stored bits.
 */
#include "platform/Utf16.h"
#include "vault/AppState.h"
#include "vault/BinaryWriter.h"
#include "vault/VaultContents.h"

namespace Program {
namespace {

std::int32_t CurrentFieldBits() {
  std::int32_t bits = 0;
  if (s_showIssuer) bits |= kFieldIssuer;
  if (s_showAccount) bits |= kFieldAccount;
  if (s_showCountdown) bits |= kFieldCountdown;
  if (s_showProgressBar) bits |= kFieldProgressBar;
  if (s_showNote) bits |= kFieldNote;
  return bits;
}

// Exact, so that the buffer is allocated once, never grows and holds no
// spare room to be wiped.
std::size_t ExactSize(const VaultContentsSource& source) {
  using Program::BinaryWriter;
  // The header: 4 bytes of schema, the name, one byte for each of the three flags, 4 of field bits
  // and 4 of entry count.
  std::size_t size = 4 + BinaryWriter::StringSize(source.VaultName) + 3 + 4 + 4;
  for (const TotpEntry& entry : source.Entries) {
    // Per entry: four strings plus four Int32s for secret length, digits, period and algorithm.
    size += BinaryWriter::StringSize(entry.Name()) + BinaryWriter::StringSize(entry.Issuer()) +
            BinaryWriter::StringSize(entry.AccountName()) + BinaryWriter::StringSize(entry.Notes()) + 4 * 4;
    // An entry without a secret adds no bytes here, matching the zero length written for it below.
    if (entry.SecretBytes()) size += entry.SecretBytes()->size();
  }
  return size;
}

}  // namespace

Vorlane::SecureBytes WriteVaultContents(const VaultContentsSource& source) {
  Program::BinaryWriter writer(ExactSize(source));
  writer.WriteInt32(kCurrentVaultSchema);
  writer.WriteString(source.VaultName);
  writer.WriteBool(source.HideCodes);
  writer.WriteBool(source.ExpirationSound);
  writer.WriteBool(source.AutomaticSave);
  writer.WriteInt32(source.FieldBits);
  writer.WriteInt32(static_cast<std::int32_t>(source.Entries.size()));
  for (const TotpEntry& entry : source.Entries) {
    writer.WriteString(entry.Name());
    writer.WriteString(entry.Issuer());
    writer.WriteString(entry.AccountName());
    const std::span<const std::uint8_t> secret =
        entry.SecretBytes() ? entry.SecretBytes()->view() : std::span<const std::uint8_t>{};
    // A missing secret goes out as length 0 with no bytes.
    writer.WriteInt32(static_cast<std::int32_t>(secret.size()));
    writer.WriteBytes(secret);
    writer.WriteInt32(entry.Digits());
    writer.WriteInt32(entry.PeriodSeconds());
    writer.WriteInt32(static_cast<std::int32_t>(entry.Algorithm()));
    writer.WriteString(entry.Notes());
  }
  return writer.Take();
}

Vorlane::SecureBytes BuildVaultPlaintext() {
  return WriteVaultContents({s_vaultName, s_hideCodes, s_expirationSound, s_automaticSave, CurrentFieldBits(),
                             s_entries});
}

}  // namespace Program
