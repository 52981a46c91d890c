// The vault key: Argon2id (RFC 9106, version 0x13) over the password's UTF-8
// bytes, or over the keyfile form that binds the keyfile digest in as well.
#include <argon2.h>

#include "platform/Errors.h"
#include "platform/KeyArena.h"
#include "platform/StackScrub.h"
#include "platform/Utf16.h"
#include "vault/EncryptionEngine.h"

namespace EncryptionEngine {
namespace {

// The library hands its working memory back through FreeArena only after
// zeroing it: its internal clear-memory flag is on by default and, not being
// exported from the shared library, cannot be turned off from outside it.
int AllocateArena(std::uint8_t** memory, std::size_t bytes) {
  *memory = Vorlane::MapKeyArena(bytes);
  return *memory != nullptr ? ARGON2_OK : ARGON2_MEMORY_ALLOCATION_ERROR;
}

void FreeArena(std::uint8_t* memory, std::size_t bytes) { Vorlane::UnmapKeyArena(memory, bytes); }

Vorlane::SecureBytes RunArgon2id(std::span<const std::uint8_t> input, std::span<const std::uint8_t> salt,
                                 std::int32_t memoryKiB, std::int32_t iterations, std::int32_t parallelism) {
  Vorlane::SecureBytes key(kKeyLength);
  argon2_context context{};
  context.out = key.data();
  context.outlen = static_cast<std::uint32_t>(key.size());
  // The library reads the password and salt only (no clearing flags are set).
  context.pwd = const_cast<std::uint8_t*>(input.data());
  context.pwdlen = static_cast<std::uint32_t>(input.size());
  context.salt = const_cast<std::uint8_t*>(salt.data());
  context.saltlen = static_cast<std::uint32_t>(salt.size());
  context.t_cost = static_cast<std::uint32_t>(iterations);
  context.m_cost = static_cast<std::uint32_t>(memoryKiB);
  context.lanes = static_cast<std::uint32_t>(parallelism);
  context.threads = static_cast<std::uint32_t>(parallelism);
  context.version = ARGON2_VERSION_13;
  context.allocate_cbk = &AllocateArena;
  context.free_cbk = &FreeArena;
  context.flags = ARGON2_DEFAULT_FLAGS;
  const int rc = argon2_ctx(&context, Argon2_id);
  Vorlane::ScrubStackBelow();
  if (rc != ARGON2_OK) {
    // Not a cryptographic error: a run that cannot get its memory is no
    // sign of a wrong password or a damaged file.
    throw Vorlane::InvalidOperationError(u"Key derivation failed: " +
                                         Vorlane::Utf8ToUtf16(argon2_error_message(rc)));
  }
  return key;
}

void AppendInt32(Vorlane::SecureBytes& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

}  // namespace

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
  Vorlane::SecureBytes passwordBytes = Vorlane::Utf16ToUtf8Secure(password);
  return RunArgon2id(passwordBytes.view(), salt, memoryKiB, iterations, parallelism);
}

Vorlane::SecureBytes DeriveKey(std::span<const char16_t> password, std::span<const std::uint8_t> keyfileHash,
                               std::span<const std::uint8_t> salt, std::int32_t memoryKiB, std::int32_t iterations,
                               std::int32_t parallelism) {
  if (keyfileHash.empty()) return DeriveLegacyKey(password, salt, memoryKiB, iterations, parallelism);
  ValidateArgon2Parameters(memoryKiB, iterations, parallelism);
  Vorlane::SecureBytes passwordBytes = Vorlane::Utf16ToUtf8Secure(password);
  Vorlane::SecureBytes input;
  input.reserve(4 + passwordBytes.size() + keyfileHash.size());
  AppendInt32(input, static_cast<std::uint32_t>(passwordBytes.size()));
  input.append(passwordBytes.view());
  input.append(keyfileHash);
  passwordBytes.Wipe();
  return RunArgon2id(input.view(), salt, memoryKiB, iterations, parallelism);
}

}  // namespace EncryptionEngine
