#pragma once
// The program's console on a POSIX terminal: the screen model, a renderer
// that sends the model's changes to the terminal at each flush, and a key
// decoder. Raw mode, signals and restoring the terminal belong to
// TerminalSession; this class only reads and writes its two descriptors.
#include <chrono>
#include <string>
#include <string_view>

#include "platform/Console.h"
#include "platform/KeyDecoder.h"
#include "platform/KeyQueue.h"
#include "platform/ScreenModel.h"
#include "platform/TerminalRenderer.h"

namespace Vorlane {

class TerminalConsole : public Console {
 public:
  static constexpr int kDefaultEscapeTimeoutMs = 75;

  // `wakeFd` (or -1) is polled beside the input so that a resize or resume
  // interrupts a wait for a key.
  TerminalConsole(int inputFd, int outputFd, int escapeTimeoutMs = kDefaultEscapeTimeoutMs, int wakeFd = -1);

  // The terminal was resized / continued after a stop: take its size again
  // and repaint everything at the next flush.
  void OnResize();
  void OnResume();

  void Write(std::u16string_view text) override;
  void WriteLine(std::u16string_view text = {}) override;
  void Backspace() override;
  ConsoleColor ForegroundColor() override;
  void SetForegroundColor(ConsoleColor color) override;
  void ResetColor() override;
  void Clear() override;
  CursorPosition GetCursorPosition() override;
  void SetCursorPosition(int left, int top) override;
  void SetCursorVisible(bool visible) override;
  int WindowWidth() override;
  int WindowHeight() override;
  int WindowTop() override;
  int WindowLeft() override;
  int BufferWidth() override;
  int BufferHeight() override;
  void SetWindowTop(int top) override;
  int WriteRowCharacters(int row, std::u16string_view text) override;
  int WriteRowAttributes(int row, std::span<const std::uint16_t> attributes) override;
  void Beep(int frequencyHz, int durationMs) override;
  void WriteBell() override;
  KeyInfo ReadKey() override;
  bool KeyAvailable() override;
  bool WaitForKeyOrResize() override;
  void Flush() override;

  const ScreenModel& Model() const { return model_; }
  // Seams for tests: where typed keys wait.
  const KeyDecoder& Decoder() const { return decoder_; }
  const KeyQueue& ReadyKeys() const { return ready_; }

 private:
  // Resizes and resumes signalled since the last look.
  void PollEvents();
  // Reads what the terminal has sent; false when nothing was there.
  bool ReadInput();
  // Settles a pending escape once its timeout has passed.
  void CheckEscapeTimeout();
  // Moves decoded keys to the ready queue; PageUp/PageDown scroll the window instead.
  void CollectKeys();
  void WriteOut(std::string_view bytes);

  int inputFd_;
  int outputFd_;
  int wakeFd_;
  std::chrono::milliseconds escapeTimeout_;
  ScreenModel model_;
  TerminalRenderer renderer_;
  KeyDecoder decoder_;
  KeyQueue ready_;
  std::chrono::steady_clock::time_point lastInput_{};
  std::string pendingBells_;
};

// Columns and rows of the terminal on `fd`; 80x25 when it cannot tell.
void TerminalSize(int fd, int& columns, int& rows);

}  // namespace Vorlane
