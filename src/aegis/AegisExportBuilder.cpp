/*
 * Builds Aegis backup files from vault entries. BuildAegisVaultContent writes the inner database,
 * version 3 with an entries array. The two export builders wrap that text in a version-1 file. One
 * form embeds the text as parsed JSON, with null slots and params. The other encrypts it under a
 * random master key, which one password slot wraps with an scrypt-derived key. StartBackupHeader
 * leaves the writer just after the "slots" name, so each caller must write the slots value next;
 * every result comes back as the writer's SecureBytes.
 */
#include "aegis/AegisExportBuilder.h"

#include "crypto/AesGcm.h"
#include "aegis/BackupWriter.h"
#include "aegis/Json.h"
#include "aegis/JsonFieldReaders.h"
#include "aegis/AegisScrypt.h"
#include "aegis/TextCodecs.h"
#include "crypto/Random.h"
#include "platform/Utf16.h"
#include "totp/Base32.h"

namespace Program {

using Program::BackupWriter;
using Vorlane::SecureBytes;

namespace {

// Writes one entry in Aegis's field layout; fields the vault does not hold (favorite, icons,
// groups) get fixed false, null or empty values.
void WriteEntry(BackupWriter& writer, const TotpEntry& entry) {
  writer.StartObject();
  writer.Name(u"type");
  writer.String(u"totp");
  writer.Name(u"uuid");
  writer.String(Program::NewUuid());
  writer.Name(u"name");
  // Aegis "name" takes the account; when that is blank, for example account "" and name "Mail",
  // the entry's own name is used instead.
  writer.String(Vorlane::IsBlank(entry.AccountName()) ? entry.Name() : entry.AccountName());
  writer.Name(u"issuer");
  writer.String(entry.Issuer());
  writer.Name(u"note");
  writer.String(entry.Notes());
  writer.Name(u"favorite");
  writer.Bool(false);
  writer.Name(u"icon");
  writer.Null();
  writer.Name(u"icon_mime");
  writer.Null();
  writer.Name(u"icon_hash");
  writer.Null();
  writer.Name(u"info");
  writer.StartObject();
  writer.Name(u"secret");
  // An entry without secret bytes exports an empty secret string instead of failing; the Base32
  // text stays in wiping memory until written.
  const Vorlane::SecureChars secret =
      entry.SecretBytes() ? Base32::Encode(entry.SecretBytes()->view()) : Vorlane::SecureChars();
  writer.String({secret.data(), secret.size()});
  writer.Name(u"algo");
  writer.String(AegisAlgorithmName(entry.Algorithm()));
  writer.Name(u"digits");
  writer.Number(entry.Digits());
  writer.Name(u"period");
  writer.Number(entry.PeriodSeconds());
  writer.EndObject();
  writer.Name(u"groups");
  writer.StartArray();
  writer.EndArray();
  writer.EndObject();
}

void WriteNonceAndTag(BackupWriter& writer, const SecureBytes& nonce, const SecureBytes& tag) {
  writer.StartObject();
  writer.Name(u"nonce");
  writer.String(Program::HexEncode(nonce.view()));
  writer.Name(u"tag");
  writer.String(Program::HexEncode(tag.view()));
  writer.EndObject();
}

// A wiping buffer of the given size filled from the random source.
SecureBytes RandomSecureBytes(std::size_t count) {
  SecureBytes bytes(count);
  Vorlane::RandomBytes(bytes.span());
  return bytes;
}

}  // namespace

SecureBytes BuildAegisVaultContent(std::span<const TotpEntry> entries) {
  BackupWriter writer;
  writer.StartObject();
  writer.Name(u"version");
  writer.Number(3);
  writer.Name(u"entries");
  writer.StartArray();
  for (const TotpEntry& entry : entries) WriteEntry(writer, entry);
  writer.EndArray();
  writer.Name(u"groups");
  writer.StartArray();
  writer.EndArray();
  writer.EndObject();
  return writer.TakeBytes();
}

namespace {

// Both forms open the same way: file version 1, then the header's "slots".
void StartBackupHeader(BackupWriter& writer) {
  writer.StartObject();
  writer.Name(u"version");
  writer.Number(1);
  writer.Name(u"header");
  writer.StartObject();
  writer.Name(u"slots");
}

}  // namespace

SecureBytes BuildPlaintextAegisExport(std::span<const std::uint8_t> databaseText) {
  // The database text is parsed strictly and re-emitted as a value, so "db" holds an object rather
  // than a string, and malformed text raises before the writer starts.
  const Program::JsonValue database = Program::ParseJson(databaseText, Program::kStrictJson);
  BackupWriter writer;
  StartBackupHeader(writer);
  // Plaintext form: the slots value and "params" are both null.
  writer.Null();
  writer.Name(u"params");
  writer.Null();
  writer.EndObject();
  writer.Name(u"db");
  writer.Value(database);
  writer.EndObject();
  return writer.TakeBytes();
}

SecureBytes BuildEncryptedAegisExport(std::span<const std::uint8_t> databaseText,
                                      std::span<const char16_t> password) {
  // Every buffer below is a wiping buffer, so each is zeroed however this
  // ends, on errors too.
  const SecureBytes passwordBytes = Vorlane::Utf16ToUtf8Secure(password);
  // The master key, salt and both nonces are fresh random bytes for every export; the master key
  // never appears in the file except wrapped.
  const SecureBytes masterKey = RandomSecureBytes(Vorlane::AesGcm::kKeySize);
  const SecureBytes salt = RandomSecureBytes(32);
  const SecureBytes keyNonce = RandomSecureBytes(Vorlane::AesGcm::kNonceSize);
  const SecureBytes databaseNonce = RandomSecureBytes(Vorlane::AesGcm::kNonceSize);

  // The same n, r and p constants are written into the slot below, so a reader derives this same
  // 32-byte key from the password and salt.
  const SecureBytes derivedKey =
      AegisScrypt(passwordBytes.view(), salt.view(), kAegisExportScryptN, kAegisExportScryptR, kAegisExportScryptP, 32);
  // The master key sealed under the password-derived key; its ciphertext becomes "key", and its
  // nonce and tag go into "key_params".
  const Vorlane::AesGcm::Sealed wrappedKey =
      Vorlane::AesGcm::Encrypt(derivedKey.view(), keyNonce.view(), masterKey.view());
  // The database is sealed under the master key, not the password-derived key, with its own nonce;
  // its tag goes into the header's "params".
  const Vorlane::AesGcm::Sealed database =
      Vorlane::AesGcm::Encrypt(masterKey.view(), databaseNonce.view(), databaseText);

  BackupWriter writer;
  StartBackupHeader(writer);
  // Exactly one slot, of type 1, the kind DecryptAegisDatabase reads and tries.
  writer.StartArray();
  writer.StartObject();
  writer.Name(u"type");
  writer.Number(1);
  writer.Name(u"uuid");
  writer.String(Program::NewUuid());
  writer.Name(u"key");
  writer.String(Program::HexEncode(wrappedKey.ciphertext.view()));
  writer.Name(u"key_params");
  WriteNonceAndTag(writer, keyNonce, wrappedKey.tag);
  writer.Name(u"n");
  writer.Number(kAegisExportScryptN);
  writer.Name(u"r");
  writer.Number(kAegisExportScryptR);
  writer.Name(u"p");
  writer.Number(kAegisExportScryptP);
  writer.Name(u"salt");
  writer.String(Program::HexEncode(salt.view()));
  writer.EndObject();
  writer.EndArray();
  writer.Name(u"params");
  WriteNonceAndTag(writer, databaseNonce, database.tag);
  writer.EndObject();
  writer.Name(u"db");
  // The ciphertext goes out as a Base64 string, the form the opener checks "db" for and decodes.
  writer.String(Program::Base64Encode(database.ciphertext.view()));
  writer.EndObject();
  return writer.TakeBytes();
}

}  // namespace Program
