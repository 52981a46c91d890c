#pragma once
// AES-256-GCM through libcrypto, one whole message at a time: the vault file
// seals its contents with the header as associated data; Aegis backups seal
// key slots and the database with none. The cipher context that holds the
// expanded key is freed (and so cleansed) on every way out.
#include <cstdint>
#include <span>

#include "platform/SecureBuffer.h"

namespace Vorlane::AesGcm {

inline constexpr std::size_t kKeySize = 32;
inline constexpr std::size_t kNonceSize = 12;
inline constexpr std::size_t kTagSize = 16;

// Every function here raises ArgumentError, before it reads or writes
// anything, for a key, nonce or tag of another size than the ones above.

// ciphertext must be as long as plaintext (else ArgumentError).
void Encrypt(std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce,
             std::span<const std::uint8_t> associatedData, std::span<const std::uint8_t> plaintext,
             std::span<std::uint8_t> ciphertext, std::span<std::uint8_t> tag);

// plaintext must be as long as ciphertext (else ArgumentError). A tag that does not verify
// raises a CryptographicError; plaintext is then zeroed.
void Decrypt(std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce,
             std::span<const std::uint8_t> associatedData, std::span<const std::uint8_t> ciphertext,
             std::span<const std::uint8_t> tag, std::span<std::uint8_t> plaintext);

struct Sealed {
  SecureBytes ciphertext;  // as long as the plaintext
  SecureBytes tag;         // kTagSize bytes
};

// Without associated data. Raise CryptographicError when the provider fails
// or the tag does not match (no plaintext leaves the call then).
Sealed Encrypt(std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce,
               std::span<const std::uint8_t> plaintext);
SecureBytes Decrypt(std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce,
                    std::span<const std::uint8_t> ciphertext, std::span<const std::uint8_t> tag);

}  // namespace Vorlane::AesGcm
