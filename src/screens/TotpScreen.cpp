#include "screens/TotpScreen.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

#include "console/StatusScreens.h"
#include "console/WholeScreen.h"
#include "platform/Current.h"
#include "platform/Errors.h"
#include "screens/EntryIndexPrompt.h"
#include "screens/TotpScreenDrawing.h"
#include "screens/TotpScreenFlows.h"
#include "screens/TotpScreenRepaint.h"
#include "totp/Totp.h"
#include "vault/AppState.h"
#include "vault/VaultFile.h"

namespace Program {
namespace {

namespace Key = Vorlane::ConsoleKey;

constexpr int kPollSleepMs = 50;
constexpr std::int32_t kSavedStatusMs = 500;

// What the screen remembers for one visit. A second that has not happened
// is nullopt rather than a magic number, so no real second is mistaken for it.
struct TotpScreenState {
  std::vector<std::int32_t> rows;
  WindowSize drawnFor;
  std::optional<std::int32_t> revealChoice;
  std::optional<std::int64_t> lastPaintedSecond;
  std::optional<std::int64_t> lastBeepSecond;
  std::optional<PaintedRows> paintedRows;
};

enum class KeyOutcome { Stay, Redraw, EndProgram, BackToVaultMenu };

bool IsDigitKey(const Vorlane::KeyInfo& key, int digit) {
  return key.Key == Key::D0 + digit || key.Key == Key::NumPad0 + digit;
}

bool IsLetterKey(const Vorlane::KeyInfo& key, char16_t upperCaseLetter) {
  return key.Key == Key::A + (upperCaseLetter - u'A');
}

// Every full redraw forgets the last painted and the last beep second and
// the painted rows (the screen was cleared), so the first pass after it
// paints the rows around the window and may beep again.
void Redraw(TotpScreenState& state) {
  state.drawnFor = CurrentWindowSize();
  state.rows = DrawTotpScreen();
  state.lastPaintedSecond.reset();
  state.lastBeepSecond.reset();
  state.paintedRows.reset();
}

// A row is rewritten short of the window's last column, which therefore
// keeps whatever a wider window left there: a new width takes a full
// redraw, or a stale digit would read as part of a code. A new height takes
// one too, or the window keeps the place a shorter one scrolled to, with the
// header and the codes above it. A resize is no reason to beep twice in one
// second.
void RedrawForNewSize(TotpScreenState& state) {
  const std::optional<std::int64_t> lastBeepSecond = state.lastBeepSecond;
  Redraw(state);
  state.lastBeepSecond = lastBeepSecond;
}

void Repaint(TotpScreenState& state, std::int64_t second, PaintedRows band) {
  RepaintTotpRows(state.rows, second, state.revealChoice, band, state.paintedRows);
  state.paintedRows = band;
  SoundExpirationBeepIfDue(second, state.lastBeepSecond);
  state.lastPaintedSecond = second;
}

// The choice is asked on the row below the menu; the rows are repainted
// with it in the next pass, without a full redraw.
void AskForReveal(TotpScreenState& state) {
  const std::int32_t row = Vorlane::CurrentConsole().GetCursorPosition().Top;
  state.revealChoice = PromptForEntryIndexInline(u"Reveal entry", row);
  state.lastPaintedSecond.reset();
}

// A failed save must not end the program: the user is told why, the change
// stays in memory, and the screen comes back.
void SaveByHand() {
  try {
    SaveVault();
  } catch (const std::exception& e) {
    ShowErrorAndWait(Vorlane::ErrorMessage(e));
    return;
  }
  ShowStatus(u"Vault saved.", Vorlane::ConsoleColor::Green, kSavedStatusMs);
}

// The reveal choice is dropped even when the flow was cancelled: the entry
// at that position may be another one now.
KeyOutcome OpenFlow(const std::function<void()>& flow, TotpScreenState& state) {
  state.revealChoice.reset();
  flow();
  return KeyOutcome::Redraw;
}

KeyOutcome HandleKey(const Vorlane::KeyInfo& key, TotpScreenState& state) {
  const TotpScreenFlows& flows = CurrentTotpScreenFlows();
  if (IsDigitKey(key, 1)) return OpenFlow(flows.AddEntry, state);
  if (IsDigitKey(key, 2)) return OpenFlow(flows.ModifyEntry, state);
  if (IsDigitKey(key, 3)) return OpenFlow(flows.DeleteEntry, state);
  if (IsLetterKey(key, u'S')) return OpenFlow(flows.SettingsMenu, state);
  if (IsLetterKey(key, u'C')) return OpenFlow(flows.ShowCredits, state);
  if (IsLetterKey(key, u'R')) {
    if (s_hideCodes && !s_entries.empty()) AskForReveal(state);
    return KeyOutcome::Stay;
  }
  if (IsLetterKey(key, u'V')) {
    if (s_automaticSave) return KeyOutcome::Stay;
    SaveByHand();
    return KeyOutcome::Redraw;
  }
  if (IsLetterKey(key, u'E')) return KeyOutcome::EndProgram;
  if (key.Key == Key::Escape) return KeyOutcome::BackToVaultMenu;
  return KeyOutcome::Stay;
}

}  // namespace

bool TotpMenu() {
  Vorlane::Console& console = Vorlane::CurrentConsole();
  Vorlane::Clock& clock = Vorlane::CurrentClock();
  TotpScreenState state;
  // A popup over this screen (a question while saving) draws it anew at a
  // change of size, with the codes of the second as a pass would.
  WholeScreen onShow([&state, &clock] {
    RedrawForNewSize(state);
    Repaint(state, Totp::UnixSeconds(clock.UtcNow()), RowsAroundWindow());
  });
  Redraw(state);
  onShow.DrawnFor(state.drawnFor);
  for (;;) {
    if (CurrentWindowSize() != state.drawnFor) {
      RedrawForNewSize(state);
      onShow.DrawnFor(state.drawnFor);
    }
    // One reading of the clock per pass: the repaint and every code in it
    // use the same second.
    const std::int64_t second = Totp::UnixSeconds(clock.UtcNow());
    // A scrolled or resized window is painted at once, not at the next second.
    const PaintedRows band = RowsAroundWindow();
    if (state.lastPaintedSecond != second || state.paintedRows != band) Repaint(state, second, band);

    KeyOutcome outcome = KeyOutcome::Stay;
    if (console.KeyAvailable()) outcome = HandleKey(console.ReadKey(), state);
    if (outcome == KeyOutcome::EndProgram) return true;
    if (outcome == KeyOutcome::BackToVaultMenu) return false;

    clock.Sleep(kPollSleepMs);
    if (outcome == KeyOutcome::Redraw) {
      Redraw(state);
      onShow.DrawnFor(state.drawnFor);
    }
  }
}

}  // namespace Program
