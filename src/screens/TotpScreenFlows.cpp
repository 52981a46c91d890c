/*
 * Chooses the flows the TOTP screen calls for its keys. The program's own set is built once, on
 * first use, from the editing, settings and credits screens. A test's set replaces it through
 * ExchangeTotpScreenFlows, held only by pointer.
 */
#include "screens/TotpScreenFlows.h"

#include <utility>

#include "screens/CreditsScreen.h"
#include "screens/EntryEditing.h"
#include "screens/SettingsScreen.h"

namespace Program {
namespace {

const TotpScreenFlows& ProgramFlows() {
  static const TotpScreenFlows flows{AddEntry, ModifyEntry, DeleteEntry, SettingsMenu, ShowCredits};
  return flows;
}

// Null selects the program's own flows; a non-null pointer is borrowed and must outlive its time
// as current.
const TotpScreenFlows* g_current = nullptr;

}  // namespace

const TotpScreenFlows& CurrentTotpScreenFlows() { return g_current != nullptr ? *g_current : ProgramFlows(); }

const TotpScreenFlows* ExchangeTotpScreenFlows(const TotpScreenFlows* flows) noexcept {
  // The pointer that was current is handed back so a test can put it back when it ends.
  return std::exchange(g_current, flows);
}

}  // namespace Program
