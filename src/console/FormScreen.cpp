#include "console/FormScreen.h"

#include <functional>
#include <utility>
#include <vector>

#include "console/ScreenFrame.h"
#include "platform/Current.h"
#include "platform/SecureBuffer.h"

namespace Program {
namespace {

FormScreen::Recorder* g_currentForm = nullptr;

}  // namespace

// Passes every call on to the console underneath and notes, as steps to
// take again, every one that writes at the cursor. What a form echoes may be
// a typed secret, so the text of the steps is kept in a wiping buffer.
class FormScreen::Recorder : public Vorlane::Console {
 public:
  Recorder(Vorlane::Console& inner, std::u16string subtitle)
      : inner_(inner), subtitle_(std::move(subtitle)), screen_([this] { DrawAgain(); }) {}

  WholeScreen* Screen() { return replayable_ ? &screen_ : nullptr; }
  void Open() { screen_.Draw(); }
  Vorlane::Console& Inner() { return inner_; }
  Recorder* outer = nullptr;

  void Write(std::u16string_view text) override {
    inner_.Write(text);
    Note(Kind::Write, text);
  }
  void WriteLine(std::u16string_view text) override {
    inner_.WriteLine(text);
    Note(Kind::WriteLine, text);
  }
  void Backspace() override {
    inner_.Backspace();
    Note(Kind::Backspace);
  }
  Vorlane::ConsoleColor ForegroundColor() override { return inner_.ForegroundColor(); }
  void SetForegroundColor(Vorlane::ConsoleColor color) override {
    inner_.SetForegroundColor(color);
    Note(Kind::SetColor, {}, color);
  }
  void ResetColor() override {
    inner_.ResetColor();
    Note(Kind::ResetColor);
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
  // What was drawn over the form cannot be written again.
  void Withdraw() { Stop(); }
  // What was drawn over the form is drawn again by `overlay` in its turn,
  // which leaves the cursor where the drawing did.
  void NoteOverlay(std::function<void()> overlay) {
    if (!replayable_ || replaying_) return;
    steps_.push_back(Step{Kind::Overlay, {}, overlays_.size(), 0});
    overlays_.push_back(std::move(overlay));
  }

 private:
  enum class Kind { Write, WriteLine, Backspace, SetColor, ResetColor, Overlay };
  struct Step {
    Kind kind;
    Vorlane::ConsoleColor color;
    std::size_t start;  // of its text in text_, or its index in overlays_
    std::size_t length;
  };

  void Note(Kind kind, std::u16string_view text = {}, Vorlane::ConsoleColor color = {}) {
    if (!replayable_ || replaying_) return;
    steps_.push_back(Step{kind, color, text_.size(), text.size()});
    text_.append(text.data(), text.size());
  }
  void Stop() {
    if (replaying_) return;
    replayable_ = false;
    screen_.Withdraw();
    steps_.clear();
    overlays_.clear();
    text_.resize(0);
  }
  void Take(const Step& step) {
    const std::u16string_view text(text_.data() + step.start, step.length);
    switch (step.kind) {
      case Kind::Write: inner_.Write(text); break;
      case Kind::WriteLine: inner_.WriteLine(text); break;
      case Kind::Backspace: inner_.Backspace(); break;
      case Kind::SetColor: inner_.SetForegroundColor(step.color); break;
      case Kind::ResetColor: inner_.ResetColor(); break;
      case Kind::Overlay: overlays_[step.start](); break;
    }
  }

  // The header for the window as it is now, then the rest as it was written.
  // Written to the console underneath, so nothing is noted twice.
  void DrawAgain() {
    replaying_ = true;
    Vorlane::Console* const current = &Vorlane::CurrentConsole();
    Vorlane::SetCurrentConsole(&inner_);
    try {
      inner_.Clear();
      DrawHeader(subtitle_);
      for (const Step& step : steps_) Take(step);
    } catch (...) {
      Vorlane::SetCurrentConsole(current);
      replaying_ = false;
      throw;
    }
    Vorlane::SetCurrentConsole(current);
    replaying_ = false;
  }

  Vorlane::Console& inner_;
  std::u16string subtitle_;
  WholeScreen screen_;
  std::vector<Step> steps_;
  std::vector<std::function<void()>> overlays_;
  Vorlane::SecureChars text_;
  bool replayable_ = true;
  bool replaying_ = false;
};

FormScreen::FormScreen(std::u16string_view subtitle)
    : recorder_(std::make_unique<Recorder>(Vorlane::CurrentConsole(), std::u16string(subtitle))),
      previous_(&Vorlane::CurrentConsole()) {
  // The header is drawn on the console underneath: the form draws it anew
  // for each size rather than taking it again as it was written. Nothing is
  // installed until it is drawn, so a console failure leaves nothing behind.
  recorder_->Open();
  recorder_->outer = g_currentForm;
  g_currentForm = recorder_.get();
  Vorlane::SetCurrentConsole(recorder_.get());
}

FormScreen::~FormScreen() {
  Vorlane::SetCurrentConsole(previous_);
  g_currentForm = recorder_->outer;
}

DrawingOverForm::DrawingOverForm() : form_(nullptr), previous_(&Vorlane::CurrentConsole()) {
  if (g_currentForm == nullptr || previous_ != g_currentForm) return;
  form_ = g_currentForm;
  Vorlane::SetCurrentConsole(&form_->Inner());
}

DrawingOverForm::~DrawingOverForm() {
  if (form_ == nullptr) return;
  Vorlane::SetCurrentConsole(previous_);
  if (overlay_) {
    form_->NoteOverlay(std::move(overlay_));
  } else {
    form_->Withdraw();
  }
}

WholeScreen* CurrentFormScreen() {
  // A prompt on a screen drawn over the form (a nested form) waits on that one.
  return g_currentForm ? g_currentForm->Screen() : nullptr;
}

Vorlane::KeyInfo ReadKeyOnForm() {
  if (WholeScreen* form = CurrentFormScreen()) return form->ReadKey();
  return Vorlane::CurrentConsole().ReadKey();
}

}  // namespace Program
