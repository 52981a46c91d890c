#include "console/FormScreen.h"

#include <functional>
#include <utility>
#include <vector>

#include "console/ScreenFrame.h"
#include "platform/Current.h"

namespace Program {
namespace {

FormScreen::Recorder* g_currentForm = nullptr;

}  // namespace

// Passes every call on to the console underneath and notes, as steps to
// take again, every one that writes at the cursor.
class FormScreen::Recorder : public Vorlane::Console {
 public:
  Recorder(Vorlane::Console& inner, std::u16string subtitle)
      : inner_(inner), subtitle_(std::move(subtitle)), screen_([this] { DrawAgain(); }) {}

  WholeScreen* Screen() { return replayable_ ? &screen_ : nullptr; }
  void Open() { screen_.Draw(); }
  Recorder* outer = nullptr;

  void Write(std::u16string_view text) override {
    inner_.Write(text);
    Note([text = std::u16string(text)](Vorlane::Console& c) { c.Write(text); });
  }
  void WriteLine(std::u16string_view text) override {
    inner_.WriteLine(text);
    Note([text = std::u16string(text)](Vorlane::Console& c) { c.WriteLine(text); });
  }
  void Backspace() override {
    inner_.Backspace();
    Note([](Vorlane::Console& c) { c.Backspace(); });
  }
  Vorlane::ConsoleColor ForegroundColor() override { return inner_.ForegroundColor(); }
  void SetForegroundColor(Vorlane::ConsoleColor color) override {
    inner_.SetForegroundColor(color);
    Note([color](Vorlane::Console& c) { c.SetForegroundColor(color); });
  }
  void ResetColor() override {
    inner_.ResetColor();
    Note([](Vorlane::Console& c) { c.ResetColor(); });
  }
  void Clear() override {
    inner_.Clear();
    Stop();
  }
  Vorlane::CursorPosition GetCursorPosition() override { return inner_.GetCursorPosition(); }
  void SetCursorPosition(int left, int top) override {
    Stop();
    inner_.SetCursorPosition(left, top);
  }
  void SetCursorVisible(bool visible) override { inner_.SetCursorVisible(visible); }
  int WindowWidth() override { return inner_.WindowWidth(); }
  int WindowHeight() override { return inner_.WindowHeight(); }
  int WindowTop() override { return inner_.WindowTop(); }
  int WindowLeft() override { return inner_.WindowLeft(); }
  int BufferWidth() override { return inner_.BufferWidth(); }
  int BufferHeight() override { return inner_.BufferHeight(); }
  void SetWindowTop(int top) override {
    Stop();
    inner_.SetWindowTop(top);
  }
  int WriteRowCharacters(int row, std::u16string_view text) override {
    Stop();
    return inner_.WriteRowCharacters(row, text);
  }
  int WriteRowAttributes(int row, std::span<const std::uint16_t> attributes) override {
    Stop();
    return inner_.WriteRowAttributes(row, attributes);
  }
  void Beep(int frequencyHz, int durationMs) override { inner_.Beep(frequencyHz, durationMs); }
  void WriteBell() override { inner_.WriteBell(); }
  Vorlane::KeyInfo ReadKey() override { return inner_.ReadKey(); }
  bool KeyAvailable() override { return inner_.KeyAvailable(); }
  bool WaitForKeyOrResize() override { return inner_.WaitForKeyOrResize(); }
  void Flush() override { inner_.Flush(); }

 private:
  using Step = std::function<void(Vorlane::Console&)>;

  void Note(Step step) {
    if (replayable_ && !replaying_) steps_.push_back(std::move(step));
  }
  void Stop() {
    if (replaying_) return;
    replayable_ = false;
    steps_.clear();
  }

  // The header for the window as it is now, then the rest as it was written.
  // Written to the console underneath, so nothing is noted twice.
  void DrawAgain() {
    replaying_ = true;
    Vorlane::SetCurrentConsole(&inner_);
    try {
      inner_.Clear();
      DrawHeader(subtitle_);
      for (const Step& step : steps_) step(inner_);
    } catch (...) {
      Vorlane::SetCurrentConsole(this);
      replaying_ = false;
      throw;
    }
    Vorlane::SetCurrentConsole(this);
    replaying_ = false;
  }

  Vorlane::Console& inner_;
  std::u16string subtitle_;
  WholeScreen screen_;
  std::vector<Step> steps_;
  bool replayable_ = true;
  bool replaying_ = false;
};

FormScreen::FormScreen(std::u16string_view subtitle)
    : recorder_(std::make_unique<Recorder>(Vorlane::CurrentConsole(), std::u16string(subtitle))),
      previous_(&Vorlane::CurrentConsole()) {
  recorder_->outer = g_currentForm;
  g_currentForm = recorder_.get();
  // The header is drawn on the console underneath: the form draws it anew
  // for each size rather than taking it again as it was written.
  recorder_->Open();
  Vorlane::SetCurrentConsole(recorder_.get());
}

FormScreen::~FormScreen() {
  Vorlane::SetCurrentConsole(previous_);
  g_currentForm = recorder_->outer;
}

WholeScreen* CurrentFormScreen() {
  // A prompt on a screen drawn over the form (a nested form) waits on that one.
  return g_currentForm ? g_currentForm->Screen() : nullptr;
}

}  // namespace Program
