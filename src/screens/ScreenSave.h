#pragma once
// Saving after a change made on a settings screen. The change has already
// been made in memory; a save that fails leaves it there, and the screen
// shows the error and goes on.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Program {

// Runs the action; the text of the error it raised, or nothing when it
// succeeded.
std::optional<std::u16string> RunCatchingError(const std::function<void()>& action);

// SaveVault (or the saver a test installed) through RunCatchingError.
std::optional<std::u16string> SaveVaultCatchingError();

// Shows the failure as an error line starting at column 0 of `row` (where
// the cursor is when the row is unknown or cannot be reached) and waits for
// a key. The caller draws its screen again afterwards.
void ReportFailureAt(std::int32_t row, std::u16string_view message);

// Test seam: makes SaveVaultCatchingError run `save` instead of SaveVault
// (an empty function puts SaveVault back) and returns the saver it replaced,
// so that tests can count saves or make them fail without deriving a key.
std::function<void()> ExchangeVaultSaver(std::function<void()> save);

}  // namespace Program
