#pragma once
// The body of the vault fuzz target, shared with the unit test that replays
// its corpus. It feeds any input to the vault header parser and to the
// contents reader; both must either accept or raise one of the program's own
// errors. Anything else (a crash, a hang, a foreign exception) is a finding.
#include <cstdint>
#include <span>

#include "platform/Errors.h"
#include "vault/EncryptionEngine.h"
#include "vault/VaultContents.h"

namespace VaultFuzz {

inline void RunInput(std::span<const std::uint8_t> input) {
  static const std::uint8_t digest[32] = {};
  try {
    (void)EncryptionEngine::RequiresKeyfile(input);
  } catch (const Vorlane::Error&) {
  }
  for (std::span<const std::uint8_t> keyfileHash : {std::span<const std::uint8_t>{}, std::span<const std::uint8_t>(digest)}) {
    try {
      (void)EncryptionEngine::ParseHeader(input, keyfileHash);
    } catch (const Vorlane::Error&) {
    }
  }
  try {
    (void)Program::ReadVaultContents(input, u"/fuzz/work.vault");
  } catch (const Vorlane::Error&) {
  }
}

}  // namespace VaultFuzz
