// The vault key: Argon2id (RFC 9106, version 0x13) over the password's UTF-8
// bytes, or over the keyfile form that binds the keyfile digest in as well.
#include "crypto/Argon2id.h"
#include "platform/Errors.h"
#include "crypto/StackScrub.h"
#include "platform/Utf16.h"
#include "vault/EncryptionEngine.h"

namespace EncryptionEngine {
namespace {

// Fills a 32-byte key. Both callers validate the costs first, so the casts to unsigned see only
// positive values.
Vorlane::SecureBytes RunArgon2id(std::span<const std::uint8_t> input, std::span<const std::uint8_t> salt,
                                 std::int32_t memoryKiB, std::int32_t iterations, std::int32_t parallelism) {
  Vorlane::SecureBytes key(kKeyLength);
  Vorlane::Argon2idParameters parameters{};
  parameters.Password = input;
  parameters.Salt = salt;
  parameters.MemoryKiB = static_cast<std::uint32_t>(memoryKiB);
  parameters.Passes = static_cast<std::uint32_t>(iterations);
  parameters.Lanes = static_cast<std::uint32_t>(parallelism);
  const Vorlane::Argon2Status status = Vorlane::Argon2id(parameters, key.span());
  // This call comes before the status check, so it runs on failure as well as on success.
  Vorlane::ScrubStackBelow();
  if (status != Vorlane::Argon2Status::Ok) {
    // Not a cryptographic error: a run that cannot get its memory is no
    // sign of a wrong password or a damaged file.
    const std::string_view reason = Vorlane::Argon2StatusMessage(status);
    throw Vorlane::InvalidOperationError(u"Key derivation failed: " +
                                         Vorlane::Utf8ToUtf16(reason));
  }
  return key;
}

// Appends the value as four little-endian bytes.
void AppendInt32(Vorlane::SecureBytes& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

}  // namespace

// The bounds are inclusive on each side. For example, memory may range from 65536 KiB (64 MiB) to
// 1048576 KiB (1 GiB).
void ValidateArgon2Parameters(std::int32_t memoryKiB, std::int32_t iterations, std::int32_t parallelism) {
  if (memoryKiB < kMinimumCosts.MemoryKiB || memoryKiB > kMaximumCosts.MemoryKiB)
    throw Vorlane::CryptographicError(u"Invalid Argon2 memory parameter.");
  if (iterations < kMinimumCosts.Iterations || iterations > kMaximumCosts.Iterations)
    throw Vorlane::CryptographicError(u"Invalid Argon2 iteration parameter.");
  if (parallelism < kMinimumCosts.Parallelism || parallelism > kMaximumCosts.Parallelism)
    throw Vorlane::CryptographicError(u"Invalid Argon2 parallelism parameter.");
}

Vorlane::SecureBytes DeriveLegacyKey(std::span<const char16_t> password, std::span<const std::uint8_t> salt,
                                     std::int32_t memoryKiB, std::int32_t iterations, std::int32_t parallelism) {
  ValidateArgon2Parameters(memoryKiB, iterations, parallelism);
  // The plain form runs Argon2id over the password's UTF-8 bytes alone.
  Vorlane::SecureBytes passwordBytes = Vorlane::Utf16ToUtf8Secure(password);
  return RunArgon2id(passwordBytes.view(), salt, memoryKiB, iterations, parallelism);
}

Vorlane::SecureBytes DeriveKey(std::span<const char16_t> password, std::span<const std::uint8_t> keyfileHash,
                               std::span<const std::uint8_t> salt, std::int32_t memoryKiB, std::int32_t iterations,
                               std::int32_t parallelism) {
  // An empty digest gives the plain form, so a version-3 vault without a keyfile derives the same
  // key as the legacy form for the same salt and costs.
  if (keyfileHash.empty()) return DeriveLegacyKey(password, salt, memoryKiB, iterations, parallelism);
  ValidateArgon2Parameters(memoryKiB, iterations, parallelism);
  Vorlane::SecureBytes passwordBytes = Vorlane::Utf16ToUtf8Secure(password);
  Vorlane::SecureBytes input;
  input.reserve(4 + passwordBytes.size() + keyfileHash.size());
  // The length prefix marks where the password ends and the digest begins. For example, a 5-byte
  // password gives 05 00 00 00, then the 5 bytes, then the 32 digest bytes: 41 bytes in all.
  AppendInt32(input, static_cast<std::uint32_t>(passwordBytes.size()));
  input.append(passwordBytes.view());
  input.append(keyfileHash);
  // Wiped once the password has been copied into input, so only one copy of it remains during the
  // derivation.
  passwordBytes.Wipe();
  return RunArgon2id(input.view(), salt, memoryKiB, iterations, parallelism);
}

}  // namespace EncryptionEngine
