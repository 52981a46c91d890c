#include <algorithm>

#include "platform/FileSystem.h"
#include "vault/EncryptionEngine.h"
#include "vault/VaultFile.h"

namespace Program {

bool HasVorlaneSignature(std::u16string_view path) {
  // Anything but a regular file (a FIFO or device dropped into a vault
  // folder, say) is simply not a vault; the file layer refuses it without
  // blocking.
  Vorlane::SecureBytes head;
  try {
    head = Vorlane::ReadRegularFileStart(path, 5);
  } catch (const Vorlane::NotRegularFileError&) {
    return false;
  }
  if (head.size() < 5) return false;
  const bool magic = std::equal(std::begin(EncryptionEngine::kMagic), std::end(EncryptionEngine::kMagic), head.data());
  return magic && (head[4] == EncryptionEngine::kLegacyVersion || head[4] == EncryptionEngine::kCurrentVersion);
}

bool HasVorlaneSignatureSafe(std::u16string_view path) noexcept {
  try {
    return HasVorlaneSignature(path);
  } catch (...) {
    return false;
  }
}

}  // namespace Program
