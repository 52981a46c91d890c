#pragma once
// Scoped stand-ins for the program's test seams: each puts its replacement
// in place while it lives and the previous one back when it goes.
#include <functional>
#include <utility>

#include "platform/Argon2Block.h"
#include "platform/KeyArena.h"
#include "platform/Random.h"
#include "screens/ScreenSave.h"
#include "screens/TotpScreenFlows.h"
#include "vault/EncryptionEngine.h"

namespace Vorlane {

// Draws random bytes from `source` instead of the operating system.
class ScopedRandomSource {
 public:
  explicit ScopedRandomSource(RandomSource source) : previous_(ExchangeRandomSource(std::move(source))) {}
  ~ScopedRandomSource() { ExchangeRandomSource(std::move(previous_)); }
  ScopedRandomSource(const ScopedRandomSource&) = delete;
  ScopedRandomSource& operator=(const ScopedRandomSource&) = delete;

 private:
  RandomSource previous_;
};

// Makes every Argon2 derivation use the given compression kernel.
class ScopedArgon2Kernel {
 public:
  explicit ScopedArgon2Kernel(Argon2Kernel kernel) : previous_(ExchangeArgon2Kernel(kernel)) {}
  ~ScopedArgon2Kernel() { ExchangeArgon2Kernel(previous_); }
  ScopedArgon2Kernel(const ScopedArgon2Kernel&) = delete;
  ScopedArgon2Kernel& operator=(const ScopedArgon2Kernel&) = delete;

 private:
  Argon2Kernel previous_;
};

// Shows every key arena to `observer` just before it is unmapped.
class ScopedKeyArenaObserver {
 public:
  explicit ScopedKeyArenaObserver(KeyArenaObserver observer) : previous_(ExchangeKeyArenaObserver(observer)) {}
  ~ScopedKeyArenaObserver() { ExchangeKeyArenaObserver(previous_); }
  ScopedKeyArenaObserver(const ScopedKeyArenaObserver&) = delete;
  ScopedKeyArenaObserver& operator=(const ScopedKeyArenaObserver&) = delete;

 private:
  KeyArenaObserver previous_;
};

}  // namespace Vorlane

namespace EncryptionEngine {

// Writes vaults with cheap Argon2 costs; they must still be ones a header
// may carry.
class ScopedCostsForTesting {
 public:
  explicit ScopedCostsForTesting(Argon2Costs costs) : previous_(ExchangeCosts(costs)) {}
  ~ScopedCostsForTesting() { ExchangeCosts(previous_); }
  ScopedCostsForTesting(const ScopedCostsForTesting&) = delete;
  ScopedCostsForTesting& operator=(const ScopedCostsForTesting&) = delete;

 private:
  Argon2Costs previous_;
};

}  // namespace EncryptionEngine

namespace Program {

// Puts other flows behind the TOTP screen's keys.
class ScopedTotpScreenFlowsForTesting {
 public:
  explicit ScopedTotpScreenFlowsForTesting(TotpScreenFlows flows)
      : flows_(std::move(flows)), previous_(ExchangeTotpScreenFlows(&flows_)) {}
  ~ScopedTotpScreenFlowsForTesting() { ExchangeTotpScreenFlows(previous_); }
  ScopedTotpScreenFlowsForTesting(const ScopedTotpScreenFlowsForTesting&) = delete;
  ScopedTotpScreenFlowsForTesting& operator=(const ScopedTotpScreenFlowsForTesting&) = delete;

 private:
  TotpScreenFlows flows_;
  const TotpScreenFlows* previous_;
};

// Makes the screens' saves run `save` instead of SaveVault.
class ScopedVaultSaverForTesting {
 public:
  explicit ScopedVaultSaverForTesting(std::function<void()> save) : previous_(ExchangeVaultSaver(std::move(save))) {}
  ~ScopedVaultSaverForTesting() { ExchangeVaultSaver(std::move(previous_)); }
  ScopedVaultSaverForTesting(const ScopedVaultSaverForTesting&) = delete;
  ScopedVaultSaverForTesting& operator=(const ScopedVaultSaverForTesting&) = delete;

 private:
  std::function<void()> previous_;
};

}  // namespace Program
