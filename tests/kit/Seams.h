#pragma once
// Scoped stand-ins for the program's test seams: each puts its replacement
// in place while it lives and the previous one back when it goes.
#include <functional>
#include <utility>

#include "crypto/Argon2Block.h"
#include "crypto/KeyArena.h"
#include "crypto/Random.h"
#include "platform/GuardedSave.h"
#include "screens/ScreenSave.h"
#include "screens/TotpScreenFlows.h"
#include "vault/EncryptionEngine.h"

namespace Vorlane {

// Puts a replacement in place through a seam's exchange function while it
// lives, and the one it replaced back when it goes.
template <class Value, auto Exchange>
class ScopedExchange {
 public:
  explicit ScopedExchange(Value replacement) : previous_(Exchange(std::move(replacement))) {}
  ~ScopedExchange() { Exchange(std::move(previous_)); }
  ScopedExchange(const ScopedExchange&) = delete;
  ScopedExchange& operator=(const ScopedExchange&) = delete;

 private:
  Value previous_;
};

// Draws random bytes from the given source instead of the operating system.
using ScopedRandomSource = ScopedExchange<RandomSource, &ExchangeRandomSource>;

// Makes every Argon2 derivation use the given compression kernel.
using ScopedArgon2Kernel = ScopedExchange<Argon2Kernel, &ExchangeArgon2Kernel>;

// Names the temporary files of guarded saves by the given numbers.
using ScopedSaveNameSource = ScopedExchange<std::function<std::uint64_t()>, &ExchangeSaveNameSource>;

// Runs the given call inside every guarded save, between writing the
// temporary file and renaming it, holding the save's lock.
using ScopedSaveHold = ScopedExchange<std::function<void()>, &ExchangeSaveHold>;

// Shows every key arena to the given observer just before it is unmapped.
using ScopedKeyArenaObserver = ScopedExchange<KeyArenaObserver, &ExchangeKeyArenaObserver>;

}  // namespace Vorlane

namespace EncryptionEngine {

// Writes vaults with cheap Argon2 costs; they must still be ones a header
// may carry.
using ScopedCostsForTesting = Vorlane::ScopedExchange<Argon2Costs, &ExchangeCosts>;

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

// Makes the screens' saves run the given function instead of SaveVault.
using ScopedVaultSaverForTesting = Vorlane::ScopedExchange<std::function<void()>, &ExchangeVaultSaver>;

}  // namespace Program
