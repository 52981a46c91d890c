// Feeds arbitrary bytes to the vault header parser and to the contents
// reader. Both must either accept or raise one of the program's own errors;
// anything else (a crash, a hang, a foreign exception) is a finding.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/Errors.h"
#include "vault/AppState.h"
#include "vault/EncryptionEngine.h"
#include "vault/VaultContents.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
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
  Program::s_vaultPath = u"/fuzz/work.vault";
  try {
    Program::LoadVaultPlaintext(input);
  } catch (const Vorlane::Error&) {
  }
  Program::UnloadVault();
  return 0;
}
