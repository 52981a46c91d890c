/*
 * Writes vault contents through the program's own BinaryWriter, one field at a time, in the order
 * the reader expects and gated by schema. RawEntry and RawContents give every field a default, so
 * a test sets only the field it probes. The optional count and secretLength overrides and the
 * trailing bytes let a test write contents that contradict themselves.
 */
#pragma once
// Builds vault contents of any schema field by field, including values no
// valid vault holds, for reader tests.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vault/BinaryWriter.h"

namespace VaultTest {

struct RawEntry {
  std::u16string name = u"Mail";
  std::u16string issuer = u"Example";
  std::u16string account = u"me@example.com";
  std::u16string base32 = u"JBSWY3DPEHPK3PXP";                             // schemas 1 to 5
  std::vector<std::uint8_t> secret = {0x48, 0x65, 0x6C, 0x6C, 0x6F, 0x21};  // schemas 6 to 8
  std::optional<std::int32_t> secretLength;  // written instead of secret.size() when set
  std::int32_t digits = 6;
  std::int32_t period = 30;
  std::int32_t algorithm = 0;
  std::u16string notes = u"note";
};

struct RawContents {
  std::int32_t schema = 8;
  std::u16string vaultName = u"Work";
  bool hideCodes = false;
  bool expirationSound = false;
  bool automaticSave = true;
  std::int32_t fieldBits = 8;
  std::optional<std::int32_t> count;  // written instead of entries.size() when set
  std::vector<RawEntry> entries;
  std::vector<std::uint8_t> trailing;
};

// Each schema threshold adds fields on top of the schema below it. For example, schema 3 writes
// hide-codes, expiration sound, issuer, account, notes and a base32 text, but no vault name,
// automatic-save flag or field bits.
inline std::vector<std::uint8_t> Build(const RawContents& c) {
  Program::BinaryWriter w;
  w.WriteInt32(c.schema);
  if (c.schema >= 4) w.WriteString(c.vaultName);
  w.WriteBool(c.hideCodes);
  if (c.schema >= 2) w.WriteBool(c.expirationSound);
  if (c.schema >= 5) w.WriteBool(c.automaticSave);
  if (c.schema >= 7) w.WriteInt32(c.fieldBits);
  w.WriteInt32(c.count.value_or(static_cast<std::int32_t>(c.entries.size())));
  for (const RawEntry& e : c.entries) {
    w.WriteString(e.name);
    if (c.schema >= 3) {
      w.WriteString(e.issuer);
      w.WriteString(e.account);
    }
    if (c.schema >= 6) {
      w.WriteInt32(e.secretLength.value_or(static_cast<std::int32_t>(e.secret.size())));
      w.WriteBytes(e.secret);
    } else {
      w.WriteString(e.base32);
    }
    w.WriteInt32(e.digits);
    w.WriteInt32(e.period);
    w.WriteInt32(e.algorithm);
    if (c.schema >= 3) w.WriteString(e.notes);
  }
  // Written after the last entry with no length before them, so they are extra bytes the reader is
  // left holding.
  w.WriteBytes(c.trailing);
  Vorlane::SecureBytes bytes = w.Take();
  return {bytes.begin(), bytes.end()};
}

}  // namespace VaultTest
