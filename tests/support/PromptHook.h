#pragma once
// A scripted console that lets the world change while a prompt waits: the
// action runs once, just before the first key is read while the given text
// is on the screen, as another program acting while the user types would.
#include <functional>
#include <string>
#include <utility>

#include "platform/Current.h"
#include "kit/ScriptedConsole.h"
#include "kit/VirtualClock.h"

namespace TestSupport {

class PromptHookConsole : public Vorlane::ScriptedConsole {
 public:
  PromptHookConsole(int width, int height, Vorlane::VirtualClock& clock) : ScriptedConsole(width, height, clock) {}

  void WhenShown(std::u16string text, std::function<void()> action) {
    text_ = std::move(text);
    action_ = std::move(action);
  }
  bool Ran() const { return ran_; }

  Vorlane::KeyInfo ReadKey() override {
    if (action_ && !ran_ && FindRow(text_) >= 0) {
      ran_ = true;
      action_();
    }
    return ScriptedConsole::ReadKey();
  }

 private:
  std::u16string text_;
  std::function<void()> action_;
  bool ran_ = false;
};

// The console and its clock, installed as the current ones for the scope.
struct PromptHookPlatform {
  explicit PromptHookPlatform(int width = 100, int height = 30) : console(width, height, clock), scope(console, clock) {}

  Vorlane::VirtualClock clock;
  PromptHookConsole console;
  Vorlane::ScopedPlatform scope;
};

}  // namespace TestSupport
