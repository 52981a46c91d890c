#pragma once
// The vault file: a small authenticated header, an AES-256-GCM tag and the
// encrypted vault contents, under a key stretched from the master password
// (and, when protected, a keyfile digest) with Argon2id. Everything here is
// stateless; callers own and wipe every buffer they pass in or receive.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/SecureBuffer.h"

namespace EncryptionEngine {

inline constexpr std::uint8_t kMagic[4] = {'V', 'R', 'L', 'N'};
inline constexpr std::uint8_t kLegacyVersion = 2;
inline constexpr std::uint8_t kCurrentVersion = 3;
inline constexpr std::uint8_t kKeyfileFlag = 0x01;

inline constexpr std::size_t kSaltLength = 32;
inline constexpr std::size_t kNonceLength = 12;
inline constexpr std::size_t kTagLength = 16;
inline constexpr std::size_t kKeyLength = 32;
inline constexpr std::size_t kKeyfileHashLength = 32;
inline constexpr std::size_t kCurrentHeaderLength = 62;
inline constexpr std::size_t kLegacyHeaderLength = 61;

struct Argon2Costs {
  std::int32_t MemoryKiB;
  std::int32_t Iterations;
  std::int32_t Parallelism;
};

// What every new vault is written with.
inline constexpr Argon2Costs kDefaultCosts{262144, 4, 4};
// The range a stored header may ask for.
inline constexpr Argon2Costs kMinimumCosts{65536, 1, 1};
inline constexpr Argon2Costs kMaximumCosts{1048576, 12, 16};

// A new version-3 file image of the contents: header, tag, ciphertext.
Vorlane::SecureBytes Encrypt(std::span<const std::uint8_t> contents, std::span<const char16_t> password,
                             std::span<const std::uint8_t> keyfileHash);

// Whether the image needs a keyfile digest to open, decided from the
// header alone, before any key is derived.
bool RequiresKeyfile(std::span<const std::uint8_t> fileImage);

// The contents of a version-2 or version-3 image. An empty keyfileHash
// means no keyfile was asked for.
Vorlane::SecureBytes Decrypt(std::span<const std::uint8_t> fileImage, std::span<const char16_t> password,
                             std::span<const std::uint8_t> keyfileHash);

// The 32-byte key: the keyfile form when keyfileHash is given, else the
// plain form.
Vorlane::SecureBytes DeriveKey(std::span<const char16_t> password, std::span<const std::uint8_t> keyfileHash,
                               std::span<const std::uint8_t> salt, std::int32_t memoryKiB, std::int32_t iterations,
                               std::int32_t parallelism);
Vorlane::SecureBytes DeriveLegacyKey(std::span<const char16_t> password, std::span<const std::uint8_t> salt,
                                     std::int32_t memoryKiB, std::int32_t iterations, std::int32_t parallelism);

Vorlane::SecureBytes CreateCurrentHeader(bool keyfileFlag, std::int32_t memoryKiB, std::int32_t iterations,
                                         std::int32_t parallelism, std::span<const std::uint8_t> salt,
                                         std::span<const std::uint8_t> nonce);

void ValidateArgon2Parameters(std::int32_t memoryKiB, std::int32_t iterations, std::int32_t parallelism);

// Where the parts of a file image lie, once every check that needs no key
// has passed. Spans point into the image that was parsed.
struct ParsedHeader {
  std::uint8_t Version;
  bool UsesKeyfile;  // the keyfile form of the key input applies
  Argon2Costs Costs;
  std::span<const std::uint8_t> Header;  // the associated data
  std::span<const std::uint8_t> Salt;
  std::span<const std::uint8_t> Nonce;
  std::span<const std::uint8_t> Tag;
  std::span<const std::uint8_t> Ciphertext;
};

// The checks of Decrypt that come before the derivation, in their order.
ParsedHeader ParseHeader(std::span<const std::uint8_t> fileImage, std::span<const std::uint8_t> keyfileHash);

// The second half of Encrypt: the image of the contents under a derived
// key, behind the given header (which carries the nonce).
Vorlane::SecureBytes EncryptContents(std::span<const std::uint8_t> contents, std::span<const std::uint8_t> key,
                                     std::span<const std::uint8_t> header, std::span<const std::uint8_t> nonce);

// The second half of Decrypt: the contents under the key derived for the
// parsed image, authenticated and decrypted into a buffer of their own.
Vorlane::SecureBytes DecryptContents(const ParsedHeader& parsed, std::span<const std::uint8_t> key);

// Seam for tests that write many vaults: puts other costs in place for the
// images Encrypt makes from now on and returns the ones before. The costs
// must still be ones a header may carry (else it raises as
// ValidateArgon2Parameters and changes nothing).
Argon2Costs ExchangeCosts(Argon2Costs costs);

}  // namespace EncryptionEngine
