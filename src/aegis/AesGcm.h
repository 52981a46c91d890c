#pragma once
// AES-256-GCM with 12-byte nonces, 16-byte tags and no associated data, as
// Aegis backups use it for the key slots and the database.
#include <array>
#include <cstdint>
#include <span>

#include "platform/SecureBuffer.h"

namespace Vorlane::AesGcm {

inline constexpr std::size_t kKeySize = 32;
inline constexpr std::size_t kNonceSize = 12;
inline constexpr std::size_t kTagSize = 16;

struct Sealed {
  SecureBytes ciphertext;  // as long as the plaintext
  SecureBytes tag;         // kTagSize bytes
};

// Raises ArgumentError for a key or nonce of the wrong size and
// CryptographicError when the provider fails.
Sealed Encrypt(std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce,
               std::span<const std::uint8_t> plaintext);

// Raises CryptographicError when the tag does not match; no plaintext
// leaves the call then.
SecureBytes Decrypt(std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce,
                    std::span<const std::uint8_t> ciphertext, std::span<const std::uint8_t> tag);

}  // namespace Vorlane::AesGcm
