#pragma once
// Helpers for the settings, layout, clearing and credits screen tests: a
// scripted console that lets a test look at the screen between keys, an
// unlocked vault in memory, a save counter in place of the real save, and
// readers of the settings list rows.
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/ScriptedConsole.h"
#include "kit/Seams.h"
#include "kit/VirtualClock.h"
#include "platform/Current.h"
#include "platform/Errors.h"
#include "screens/ScreenSave.h"
#include "vault/AppState.h"
#include "vault/VaultTestSupport.h"

namespace ScreenTest {

// Calls `beforeRead(n)` before the n-th key read (0 = the first), so a test
// can see what the screen showed while it waited for that key.
class KeyHookConsole : public Vorlane::ScriptedConsole {
 public:
  KeyHookConsole(int width, int height, Vorlane::VirtualClock& clock) : ScriptedConsole(width, height, clock) {}

  std::function<void(int)> beforeRead;

  Vorlane::KeyInfo ReadKey() override {
    if (beforeRead) beforeRead(reads_);
    ++reads_;
    return ScriptedConsole::ReadKey();
  }

 private:
  int reads_ = 0;
};

struct HookedPlatform {
  explicit HookedPlatform(int width = 80, int height = 25) : console(width, height, clock), scope(console, clock) {}
  Vorlane::VirtualClock clock;
  KeyHookConsole console;
  Vorlane::ScopedPlatform scope;
};

// An unlocked vault held in memory only; its path names nothing on disk.
inline void OpenVaultInMemory(std::u16string path = u"/nonexistent/vorlane-test/work.vault") {
  VaultTest::ResetAppState();
  Program::s_vaultPath = std::move(path);
  Program::s_vaultName = u"work.vault";
  Program::s_vaultPassword = VaultTest::Chars(u"correct horse");
}

// Counts the saves the screens ask for instead of writing; `failWith`
// makes each of them fail with that message.
class SaveCounter {
 public:
  explicit SaveCounter(std::u16string failWith = u"")
      : failWith_(std::move(failWith)), saver_([this] {
          ++count_;
          if (!failWith_.empty()) throw Vorlane::IoError(failWith_);
        }) {}
  int Count() const { return count_; }

 private:
  int count_ = 0;
  std::u16string failWith_;
  Program::ScopedVaultSaverForTesting saver_;
};

// Every row of the buffer from 0 to `rows` - 1, right-trimmed.
inline std::vector<std::u16string> Snapshot(const Vorlane::ScriptedConsole& console, int rows) {
  std::vector<std::u16string> out;
  for (int r = 0; r < rows; ++r) out.push_back(console.Row(r));
  return out;
}

// A settings item's label as its row shows it: filled to 34 columns.
inline std::u16string Padded(std::u16string_view label) {
  std::u16string text(label);
  text.resize(34, u' ');
  return text;
}

// The item row of a label as the screen last drew it, or -1.
inline int RowOf(const Vorlane::ScriptedConsole& console, std::u16string_view label) {
  int row = console.FindRow(u"    " + Padded(label));
  if (row < 0) row = console.FindRow(u"  > " + Padded(label));
  return row;
}

inline bool IsSelected(const Vorlane::ScriptedConsole& console, std::u16string_view label) {
  return console.Row(RowOf(console, label)).starts_with(u"  > ");
}

// What the item row shows after the marker and the padded label.
inline std::u16string Badge(const Vorlane::ScriptedConsole& console, std::u16string_view label) {
  return console.Row(RowOf(console, label)).substr(4 + 34);
}

}  // namespace ScreenTest
