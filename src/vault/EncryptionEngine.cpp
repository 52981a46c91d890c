/*
 * Builds vault file images and takes them apart. Encrypt draws a fresh salt and nonce, derives the
 * key at the costs in use, writes the header and seals the contents with that header as associated
 * data. Decrypt first runs ParseHeader's keyless checks, then derives the key from the header's
 * costs and salt, then opens the tag and ciphertext. A version-3 header holds the magic at 0, the
 * version at 4, flags at 5, little-endian int32 costs at 6, 10 and 14, the salt at 18 and the
 * nonce at 50, 62 bytes in all. Version 2 has no flags byte, so each later field sits one byte
 * earlier and the header is 61 bytes. The only state here is the costs Encrypt uses.
 */
#include "vault/EncryptionEngine.h"

#include <algorithm>
#include <cstring>

#include "platform/Errors.h"
#include "platform/LargeBuffer.h"
#include "crypto/Random.h"
#include "platform/Utf16.h"
#include "crypto/AesGcm.h"

namespace EncryptionEngine {
namespace {

// A function-local static, set to kDefaultCosts on first use and changed only through
// ExchangeCosts.
Argon2Costs& CostsInUse() noexcept {
  static Argon2Costs costs = kDefaultCosts;
  return costs;
}

// No bounds check: callers must make sure offset + 4 is within the image, and ParseHeader's length
// checks do. For example, bytes 00 00 04 00 read as 262144.
std::int32_t ReadInt32(std::span<const std::uint8_t> image, std::size_t offset) {
  const std::uint32_t value = std::uint32_t{image[offset]} | (std::uint32_t{image[offset + 1]} << 8) |
                              (std::uint32_t{image[offset + 2]} << 16) | (std::uint32_t{image[offset + 3]} << 24);
  return static_cast<std::int32_t>(value);
}

// Writes the same little-endian order that ReadInt32 reads.
void WriteInt32(std::uint8_t* out, std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

// The size test comes first, so std::equal never reads past a short image.
bool HasMagic(std::span<const std::uint8_t> image) {
  return image.size() >= 4 && std::equal(std::begin(kMagic), std::end(kMagic), image.begin());
}

[[noreturn]] void ThrowUnsupportedVersion(std::uint8_t version) {
  throw Vorlane::CryptographicError(u"Unsupported vault version: " + Vorlane::ToU16(version) + u".");
}

void RequirePassword(std::span<const char16_t> password) {
  if (password.empty()) throw Vorlane::ArgumentError(u"Password cannot be empty.", u"password");
}

constexpr std::size_t kVersionOffset = 4;
constexpr std::size_t kFlagsOffset = 5;

}  // namespace

// Validation runs before the swap, so costs that a header could not carry raise an error and leave
// the costs in use unchanged.
Argon2Costs ExchangeCosts(Argon2Costs costs) {
  ValidateArgon2Parameters(costs.MemoryKiB, costs.Iterations, costs.Parallelism);
  const Argon2Costs previous = CostsInUse();
  CostsInUse() = costs;
  return previous;
}

// The layout adds up as 4 + 1 + 1 + 12 + 32 + 12 = 62 bytes; the sizes are checked so the fixed
// offsets below stay within the buffer.
Vorlane::SecureBytes CreateCurrentHeader(bool keyfileFlag, std::int32_t memoryKiB, std::int32_t iterations,
                                         std::int32_t parallelism, std::span<const std::uint8_t> salt,
                                         std::span<const std::uint8_t> nonce) {
  if (salt.size() != kSaltLength) throw Vorlane::ArgumentOutOfRangeError(u"salt");
  if (nonce.size() != kNonceLength) throw Vorlane::ArgumentOutOfRangeError(u"nonce");
  Vorlane::SecureBytes header(kCurrentHeaderLength);
  std::copy(std::begin(kMagic), std::end(kMagic), header.data());
  header[kVersionOffset] = kCurrentVersion;
  // The flags byte is either 0 or kKeyfileFlag; RequiresKeyfile and ParseHeader reject any other
  // bit.
  header[kFlagsOffset] = keyfileFlag ? kKeyfileFlag : 0;
  WriteInt32(header.data() + 6, memoryKiB);
  WriteInt32(header.data() + 10, iterations);
  WriteInt32(header.data() + 14, parallelism);
  std::copy(salt.begin(), salt.end(), header.data() + 18);
  std::copy(nonce.begin(), nonce.end(), header.data() + 50);
  return header;
}

// The password must not be empty. keyfileHash is either empty or exactly 32 bytes, and it sets the
// header's keyfile flag exactly when it is given.
Vorlane::SecureBytes Encrypt(std::span<const std::uint8_t> contents, std::span<const char16_t> password,
                             std::span<const std::uint8_t> keyfileHash) {
  RequirePassword(password);
  if (!keyfileHash.empty() && keyfileHash.size() != kKeyfileHashLength)
    throw Vorlane::ArgumentError(u"Keyfile hash must be 256 bits.", u"keyfileHash");

  Vorlane::SecureBytes salt(kSaltLength);
  Vorlane::SecureBytes nonce(kNonceLength);
  // A new random salt and nonce on every call, so no two images share a key and nonce pair.
  Vorlane::RandomBytes(salt.span());
  Vorlane::RandomBytes(nonce.span());

  // The costs are copied once, so the key and the header both use the same values.
  const Argon2Costs costs = CostsInUse();
  Vorlane::SecureBytes key =
      DeriveKey(password, keyfileHash, salt.view(), costs.MemoryKiB, costs.Iterations, costs.Parallelism);
  Vorlane::SecureBytes header = CreateCurrentHeader(!keyfileHash.empty(), costs.MemoryKiB, costs.Iterations,
                                                    costs.Parallelism, salt.view(), nonce.view());

  // The header is passed as associated data, so a change to its flags, costs, salt or nonce makes
  // the tag check fail on decrypt.
  return EncryptContents(contents, key.view(), header.view(), nonce.view());
}

// Builds the image as header | tag | ciphertext. GCM ciphertext is as long as the contents, so the
// buffer size is exact.
Vorlane::SecureBytes EncryptContents(std::span<const std::uint8_t> contents, std::span<const std::uint8_t> key,
                                     std::span<const std::uint8_t> header, std::span<const std::uint8_t> nonce) {
  // The tag and ciphertext go straight into their places in the result, so
  // no loose copies of them exist to be wiped.
  Vorlane::SecureBytes image = Vorlane::ZeroedLargeBuffer(header.size() + kTagLength + contents.size());
  std::copy(header.begin(), header.end(), image.data());
  const std::span<std::uint8_t> all = image.span();
  Vorlane::AesGcm::Encrypt(key, nonce, header, contents, all.subspan(header.size() + kTagLength),
                           all.subspan(header.size(), kTagLength));
  return image;
}

// Checks run in this order: magic, version, length, flags. A version-2 image returns false before
// the length check, because it has no flags byte. Five bytes holding the magic and version 3 fail
// the length check.
bool RequiresKeyfile(std::span<const std::uint8_t> fileImage) {
  if (fileImage.size() < 5 || !HasMagic(fileImage)) throw Vorlane::CryptographicError(u"Invalid Vorlane vault.");
  const std::uint8_t version = fileImage[kVersionOffset];
  if (version == kLegacyVersion) return false;
  if (version != kCurrentVersion) ThrowUnsupportedVersion(version);
  if (fileImage.size() < kCurrentHeaderLength + kTagLength)
    throw Vorlane::CryptographicError(u"Encrypted data is invalid.");
  const std::uint8_t flags = fileImage[kFlagsOffset];
  if ((flags & ~kKeyfileFlag) != 0) throw Vorlane::CryptographicError(u"Vault uses unsupported encryption flags.");
  return (flags & kKeyfileFlag) != 0;
}

// The first length check uses the smaller version-2 minimum of 61 + 16 = 77 bytes. Version 3 then
// needs 78.
ParsedHeader ParseHeader(std::span<const std::uint8_t> fileImage, std::span<const std::uint8_t> keyfileHash) {
  if (fileImage.size() < kLegacyHeaderLength + kTagLength)
    throw Vorlane::CryptographicError(u"Encrypted data is invalid.");
  if (!HasMagic(fileImage)) throw Vorlane::CryptographicError(u"Invalid Vorlane vault.");

  ParsedHeader parsed{};
  parsed.Version = fileImage[kVersionOffset];
  std::size_t headerLength = 0;
  std::size_t costsOffset = 0;
  if (parsed.Version == kLegacyVersion) {
    headerLength = kLegacyHeaderLength;
    costsOffset = 5;
    parsed.UsesKeyfile = false;
  } else if (parsed.Version == kCurrentVersion) {
    if (fileImage.size() < kCurrentHeaderLength + kTagLength)
      throw Vorlane::CryptographicError(u"Encrypted data is invalid.");
    const std::uint8_t flags = fileImage[kFlagsOffset];
    if ((flags & ~kKeyfileFlag) != 0) throw Vorlane::CryptographicError(u"Vault uses unsupported encryption flags.");
    parsed.UsesKeyfile = (flags & kKeyfileFlag) != 0;
    // A flagged vault with no 32-byte digest fails here, before any costly derivation.
    if (parsed.UsesKeyfile && keyfileHash.size() != kKeyfileHashLength)
      throw Vorlane::CryptographicError(u"This vault requires a keyfile.");
    headerLength = kCurrentHeaderLength;
    costsOffset = 6;
  } else {
    ThrowUnsupportedVersion(parsed.Version);
  }

  parsed.Costs = {ReadInt32(fileImage, costsOffset), ReadInt32(fileImage, costsOffset + 4),
                  ReadInt32(fileImage, costsOffset + 8)};
  // The stored costs are range-checked before use, so a header cannot ask for memory or passes
  // beyond kMaximumCosts.
  ValidateArgon2Parameters(parsed.Costs.MemoryKiB, parsed.Costs.Iterations, parsed.Costs.Parallelism);

  const std::size_t saltOffset = costsOffset + 12;
  parsed.Header = fileImage.first(headerLength);
  parsed.Salt = fileImage.subspan(saltOffset, kSaltLength);
  parsed.Nonce = fileImage.subspan(saltOffset + kSaltLength, kNonceLength);
  // The tag sits straight after the header; the ciphertext is everything after the tag and may be
  // empty.
  parsed.Tag = fileImage.subspan(headerLength, kTagLength);
  parsed.Ciphertext = fileImage.subspan(headerLength + kTagLength);
  return parsed;
}

// A digest passed for an image without the keyfile flag is ignored. Version-2 images always use
// the plain password form.
Vorlane::SecureBytes Decrypt(std::span<const std::uint8_t> fileImage, std::span<const char16_t> password,
                             std::span<const std::uint8_t> keyfileHash) {
  RequirePassword(password);
  const ParsedHeader parsed = ParseHeader(fileImage, keyfileHash);
  const Argon2Costs& costs = parsed.Costs;
  // The parts are read in place from the caller's image, which nothing here
  // changes; the key and the plaintext are the only secrets made.
  Vorlane::SecureBytes key =
      parsed.Version == kLegacyVersion
          ? DeriveLegacyKey(password, parsed.Salt, costs.MemoryKiB, costs.Iterations, costs.Parallelism)
          : DeriveKey(password, parsed.UsesKeyfile ? keyfileHash : std::span<const std::uint8_t>{}, parsed.Salt,
                      costs.MemoryKiB, costs.Iterations, costs.Parallelism);
  return DecryptContents(parsed, key.view());
}

Vorlane::SecureBytes DecryptContents(const ParsedHeader& parsed, std::span<const std::uint8_t> key) {
  // Filled at once: asked for huge pages before the first byte is touched,
  // a large vault's plaintext costs a few page faults instead of thousands.
  Vorlane::SecureBytes plaintext = Vorlane::ZeroedLargeBuffer(parsed.Ciphertext.size());
  // When the tag does not verify, the call throws after zeroing plaintext, and the buffer is
  // released as the exception leaves this function.
  Vorlane::AesGcm::Decrypt(key, parsed.Nonce, parsed.Header, parsed.Ciphertext, parsed.Tag, plaintext.span());
  return plaintext;
}

}  // namespace EncryptionEngine
