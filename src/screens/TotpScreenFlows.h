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

// Test seam: installs other flows for the scope and puts the previous ones back.
class ScopedTotpScreenFlowsForTesting {
 public:
  explicit ScopedTotpScreenFlowsForTesting(TotpScreenFlows flows);
  ~ScopedTotpScreenFlowsForTesting();
  ScopedTotpScreenFlowsForTesting(const ScopedTotpScreenFlowsForTesting&) = delete;
  ScopedTotpScreenFlowsForTesting& operator=(const ScopedTotpScreenFlowsForTesting&) = delete;

 private:
  const TotpScreenFlows* previous_;
  TotpScreenFlows flows_;
};

}  // namespace Program
