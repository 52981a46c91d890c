#pragma once
// AES-256-GCM through libcrypto, one whole message at a time. The cipher
// context that holds the expanded key is freed (and so cleansed) on every
// way out.
#include <cstdint>
#include <span>

namespace Vorlane {

// ciphertext must be as long as plaintext; tag is 16 bytes.
void AesGcmEncrypt(std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce,
                   std::span<const std::uint8_t> associatedData, std::span<const std::uint8_t> plaintext,
                   std::span<std::uint8_t> ciphertext, std::span<std::uint8_t> tag);

// plaintext must be as long as ciphertext. A tag that does not verify
// raises a CryptographicError; plaintext is then zeroed.
void AesGcmDecrypt(std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce,
                   std::span<const std::uint8_t> associatedData, std::span<const std::uint8_t> ciphertext,
                   std::span<const std::uint8_t> tag, std::span<std::uint8_t> plaintext);

}  // namespace Vorlane
