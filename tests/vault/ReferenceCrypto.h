#pragma once
// Independent reference computations for known-answer tests: Argon2id and
// AES-256-GCM called straight through their libraries, and a fixed random
// source.
#include <argon2.h>
#include <openssl/evp.h>

#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace VaultTest {

inline std::vector<std::uint8_t> ReferenceArgon2id(std::span<const std::uint8_t> input,
                                                   std::span<const std::uint8_t> salt, std::uint32_t memoryKiB,
                                                   std::uint32_t iterations, std::uint32_t lanes) {
  std::vector<std::uint8_t> key(32);
  if (argon2id_hash_raw(iterations, memoryKiB, lanes, input.data(), input.size(), salt.data(), salt.size(),
                        key.data(), key.size()) != ARGON2_OK)
    throw std::runtime_error("argon2id failed");
  return key;
}

// Returns the tag followed by the ciphertext, as they stand in a vault file.
inline std::vector<std::uint8_t> ReferenceAesGcm(std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce,
                                                 std::span<const std::uint8_t> aad,
                                                 std::span<const std::uint8_t> plaintext) {
  std::vector<std::uint8_t> out(16 + plaintext.size());
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int n = 0;
  bool ok = EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonce.size()), nullptr) == 1 &&
            EVP_EncryptInit_ex(ctx, nullptr, nullptr, key.data(), nonce.data()) == 1 &&
            EVP_EncryptUpdate(ctx, nullptr, &n, aad.data(), static_cast<int>(aad.size())) == 1 &&
            (plaintext.empty() || EVP_EncryptUpdate(ctx, out.data() + 16, &n, plaintext.data(),
                                                    static_cast<int>(plaintext.size())) == 1) &&
            EVP_EncryptFinal_ex(ctx, out.data() + 16, &n) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, out.data()) == 1;
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) throw std::runtime_error("AES-GCM failed");
  return out;
}

inline void AppendLe32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// A random source that hands out 0, 1, 2, ... so salts and nonces are known.
inline auto CountingSource() {
  return [next = std::uint8_t{0}](std::span<std::uint8_t> out) mutable {
    for (auto& b : out) b = next++;
  };
}

}  // namespace VaultTest
