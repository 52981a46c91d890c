#pragma once
// The screens the TOTP screen opens with its keys. They are reached through
// this table so that tests of the TOTP screen can stand in for them and see
// exactly what the screen does before and after each one.
#include <functional>

namespace Program {

struct TotpScreenFlows {
  std::function<void()> AddEntry;
  std::function<void()> ModifyEntry;
  std::function<void()> DeleteEntry;
  std::function<void()> SettingsMenu;
  std::function<void()> ShowCredits;
};

// The program's own flows unless a test has replaced them.
const TotpScreenFlows& CurrentTotpScreenFlows();

// Test seam: makes `flows` (owned by the caller, nullptr for the program's
// own) the current ones and returns the ones it replaced.
const TotpScreenFlows* ExchangeTotpScreenFlows(const TotpScreenFlows* flows) noexcept;

}  // namespace Program
