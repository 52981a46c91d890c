#pragma once
// The console screens are tested on: the same screen model as the terminal,
// fed from a script of keys and resizes, with a plan of failures to inject
// and read-outs of everything a screen drew.
//
//   ScriptedPlatform platform(80, 25);        // console + virtual clock, installed
//   auto& console = platform.console;
//   console.QueueKeys(u"1");
//   console.QueueKey(ConsoleKey::Escape);
//   ...run a screen...
//   EXPECT_EQ(console.Row(1), u"...");
//   EXPECT_EQ(console.TextColor(1, u"VORLANE"), ConsoleColor::White);
#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "kit/VirtualClock.h"
#include "platform/Console.h"
#include "platform/Current.h"
#include "platform/ScreenModel.h"

namespace Vorlane {

// Every operation of the Console interface, for the fault plan and call counts.
enum class ConsoleOp {
  Write, WriteLine, Backspace, ForegroundColor, SetForegroundColor, ResetColor, Clear,
  GetCursorPosition, SetCursorPosition, SetCursorVisible, WindowWidth, WindowHeight, WindowTop,
  WindowLeft, BufferWidth, BufferHeight, SetWindowTop, WriteRowCharacters, WriteRowAttributes,
  Beep, WriteBell, ReadKey, KeyAvailable, WaitForKeyOrResize, Flush,
};
constexpr std::size_t kConsoleOpCount = static_cast<std::size_t>(ConsoleOp::Flush) + 1;
const char* ConsoleOpName(ConsoleOp op);

// Raised when a screen asks for a key the script does not have. Deliberately
// not a ConsoleError, so no screen that tolerates console failures swallows
// it and loops on.
class ScriptExhaustedError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

struct BeepRecord {
  int FrequencyHz;
  int DurationMs;
  std::chrono::system_clock::time_point At;  // virtual time when it started
};

class ScriptedConsole : public Console {
 public:
  using TimePoint = std::chrono::system_clock::time_point;

  // With its own virtual clock (starting at VirtualClock::DefaultStart()).
  ScriptedConsole(int width, int height, int bufferHeight = ScreenModel::kDefaultBufferHeight);
  // Sharing the clock the screens sleep on, so timed keys arrive as time passes.
  ScriptedConsole(int width, int height, VirtualClock& clock, int bufferHeight = ScreenModel::kDefaultBufferHeight);

  VirtualClock& Clock() { return *clock_; }
  ScreenModel& Model() { return model_; }
  const ScreenModel& Model() const { return model_; }

  // --- Script -------------------------------------------------------------
  // Keys become available in order; a key with a time is not available
  // before that time, and a ReadKey waiting for it advances the clock to it.
  void QueueKey(KeyInfo key);
  void QueueKey(int key, char16_t keyChar = 0, unsigned modifiers = ConsoleModifiers::None);
  // One key per UTF-16 unit, as the terminal would decode them (letters,
  // digits, Enter for '\r' or '\n', Backspace for '\b', Escape for ESC, ...).
  void QueueKeys(std::u16string_view text);
  void QueueKeyAt(TimePoint at, KeyInfo key);
  void QueueKeyAt(TimePoint at, int key, char16_t keyChar = 0);
  // Relative to the clock's time when queued.
  void QueueKeyAfter(std::chrono::milliseconds delay, int key, char16_t keyChar = 0);
  // A resize taking effect when the screen next asks for a key (or at `at`).
  void QueueResize(int width, int height);
  void QueueResizeAt(TimePoint at, int width, int height);
  // A resize right now.
  void Resize(int width, int height) { model_.Resize(width, height); }
  // Scripted keys and resizes not yet consumed.
  std::size_t PendingEvents() const { return events_.size(); }
  // How many KeyAvailable() polls with an empty script are tolerated before
  // ScriptExhaustedError ends a screen that would otherwise poll forever.
  void SetIdlePollLimit(int polls) { idlePollLimit_ = polls; }

  // --- Fault plan ----------------------------------------------------------
  // The n-th call of `op` from now on (1 = the next one) throws ConsoleError.
  void FailNthCall(ConsoleOp op, int n = 1);
  void FailAlways(ConsoleOp op);
  void StopFailing(ConsoleOp op);
  // Direct row writes (WriteRowCharacters / WriteRowAttributes) write at
  // most `cells` cells and report that count; a negative value lifts it.
  void LimitRowWrite(ConsoleOp op, int cells);
  void ClearFaults();
  int CallCount(ConsoleOp op) const { return calls_[static_cast<std::size_t>(op)]; }

  // --- Read-out ------------------------------------------------------------
  // A buffer row's text, trailing blanks trimmed.
  std::u16string Row(int row) const;
  // A buffer row's text at full width.
  std::u16string FullRow(int row) const { return model_.RowText(row); }
  // Foreground colour and whole attribute of every cell of a row.
  std::vector<ConsoleColor> RowColors(int row) const;
  std::vector<std::uint16_t> RowAttributes(int row) const;
  ConsoleColor ColorAt(int left, int row) const { return ForegroundOf(model_.At(left, row).Attribute); }
  // The colour of the first occurrence of `text` in the row when all its
  // cells share one; nullopt when the text is absent or multicoloured.
  std::optional<ConsoleColor> TextColor(int row, std::u16string_view text) const;
  // The first buffer row at or after `from` containing `text`, or -1.
  int FindRow(std::u16string_view text, int from = 0) const;
  // The rows shown in the window, trimmed, joined with '\n' (for messages).
  std::u16string WindowText() const;
  // Rows 0 .. the last written one, trimmed, joined with '\n'.
  std::u16string BufferText() const;

  CursorPosition Cursor() const { return model_.Cursor(); }
  bool CursorVisible() const { return model_.CursorVisible(); }
  int CurrentWindowTop() const { return model_.WindowTop(); }
  int CurrentWindowHeight() const { return model_.WindowHeight(); }
  ConsoleColor CurrentColor() const { return model_.Foreground(); }
  const std::vector<BeepRecord>& Beeps() const { return beeps_; }
  // Virtual times at which BEL was written.
  const std::vector<TimePoint>& Bells() const { return bells_; }
  int FlushCount() const { return CallCount(ConsoleOp::Flush); }

  // --- Console -------------------------------------------------------------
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

 private:
  struct Event {
    std::optional<TimePoint> At;
    bool IsResize = false;
    KeyInfo Key{};
    int Width = 0;
    int Height = 0;
  };
  struct Fault {
    bool Always = false;
    int Countdown = 0;  // fails when it reaches 0 from 1
  };

  // Counts the call and fails it when the plan says so. Inline, with the
  // plan looked at only for an operation that has one: benchmarks repaint
  // whole screens through this console.
  void Enter(ConsoleOp op) {
    const auto index = static_cast<std::size_t>(op);
    ++calls_[index];
    if (faults_[index].Always || faults_[index].Countdown > 0) EnterPlanned(op);
  }
  void EnterPlanned(ConsoleOp op);
  bool Due(const Event& event) const;
  // Applies resizes at the head of the script that are due (or, when
  // `waitForThem`, all of them, moving the clock forward).
  void ApplyResizes(bool waitForThem);

  std::unique_ptr<VirtualClock> ownClock_;
  VirtualClock* clock_;
  ScreenModel model_;
  std::deque<Event> events_;
  std::array<int, kConsoleOpCount> calls_{};
  std::array<Fault, kConsoleOpCount> faults_{};
  int charLimit_ = -1;
  int attributeLimit_ = -1;
  int idlePolls_ = 0;
  int idlePollLimit_ = 10000;
  std::vector<BeepRecord> beeps_;
  std::vector<TimePoint> bells_;
};

// A scripted console and its virtual clock, installed as the current console
// and clock for the scope.
struct ScriptedPlatform {
  ScriptedPlatform(int width = 80, int height = 25, int bufferHeight = ScreenModel::kDefaultBufferHeight)
      : console(width, height, clock, bufferHeight), scope(console, clock) {}

  VirtualClock clock;
  ScriptedConsole console;
  ScopedPlatform scope;
};

}  // namespace Vorlane
