// libFuzzer target over the vault header parser and the contents reader.
#include "../tests/vault/VaultFuzzBody.h"
#include "vault/AppState.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  VaultFuzz::RunInput(std::span<const std::uint8_t>(data, size));
  Program::UnloadVault();
  return 0;
}
