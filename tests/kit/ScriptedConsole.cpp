/*
 * Implements the test console. Every Console call first passes through Enter, which counts it and
 * may throw a planned ConsoleError, then acts on a ScreenModel, so a failed call leaves the screen
 * untouched. Keys and resizes wait in one queue in script order. A timed event is due once the
 * virtual clock reaches its time, and a read that waits for it moves the clock there. Read-out
 * methods turn model rows back into trimmed text and colours, and beeps and bells are recorded at
 * virtual time.
 */
#include "kit/ScriptedConsole.h"

#include <algorithm>

#include "platform/KeyDecoder.h"
#include "platform/Utf16.h"

namespace Vorlane {

const char* ConsoleOpName(ConsoleOp op) {
  // The op's value indexes this table, so names follow the enumerators' order; a new op needs its
  // name at the same place.
  static constexpr const char* kNames[kConsoleOpCount] = {
      "Write", "WriteLine", "Backspace", "ForegroundColor", "SetForegroundColor", "ResetColor", "Clear",
      "GetCursorPosition", "SetCursorPosition", "SetCursorVisible", "WindowWidth", "WindowHeight", "WindowTop",
      "WindowLeft", "BufferWidth", "BufferHeight", "SetWindowTop", "WriteRowCharacters", "WriteRowAttributes",
      "Beep", "WriteBell", "ReadKey", "KeyAvailable", "WaitForKeyOrResize", "Flush",
  };
  return kNames[static_cast<std::size_t>(op)];
}

// clock_ points into ownClock_, which lives as long as the console.
ScriptedConsole::ScriptedConsole(int width, int height, int bufferHeight)
    : ownClock_(std::make_unique<VirtualClock>()), clock_(ownClock_.get()), model_(width, height, bufferHeight) {}

// The clock is borrowed: it must outlive the console, and ownClock_ stays empty.
ScriptedConsole::ScriptedConsole(int width, int height, VirtualClock& clock, int bufferHeight)
    : clock_(&clock), model_(width, height, bufferHeight) {}

// --- Script -----------------------------------------------------------------

void ScriptedConsole::QueueKey(KeyInfo key) { events_.push_back(Event{std::nullopt, false, key, 0, 0}); }

void ScriptedConsole::QueueKey(int key, char16_t keyChar, unsigned modifiers) {
  QueueKey(KeyInfo{key, keyChar, modifiers});
}

void ScriptedConsole::QueueKeys(std::u16string_view text) {
  for (char16_t c : text) QueueKey(KeyForCharacter(c));
}

void ScriptedConsole::QueueKeyAt(TimePoint at, KeyInfo key) { events_.push_back(Event{at, false, key, 0, 0}); }

void ScriptedConsole::QueueKeyAt(TimePoint at, int key, char16_t keyChar) {
  QueueKeyAt(at, KeyInfo{key, keyChar, ConsoleModifiers::None});
}

void ScriptedConsole::QueueKeyAfter(std::chrono::milliseconds delay, int key, char16_t keyChar) {
  // The delay counts from the clock's time when the key is queued, not from when it is read.
  QueueKeyAt(clock_->UtcNow() + delay, key, keyChar);
}

void ScriptedConsole::QueueResize(int width, int height) {
  events_.push_back(Event{std::nullopt, true, {}, width, height});
}

void ScriptedConsole::QueueResizeAt(TimePoint at, int width, int height) {
  events_.push_back(Event{at, true, {}, width, height});
}

// An untimed event is always due; a timed one becomes due once the clock has reached its time.
bool ScriptedConsole::Due(const Event& event) const { return !event.At || *event.At <= clock_->UtcNow(); }

void ScriptedConsole::ApplyResizes(bool waitForThem) {
  // Stops at the first key, so a resize queued behind a key waits until that key is consumed.
  while (!events_.empty() && events_.front().IsResize && (waitForThem || Due(events_.front()))) {
    const Event& event = events_.front();
    if (event.At) clock_->AdvanceTo(*event.At);
    model_.Resize(event.Width, event.Height);
    events_.pop_front();
  }
}

// --- Fault plan -------------------------------------------------------------

void ScriptedConsole::FailNthCall(ConsoleOp op, int n) { faults_[static_cast<std::size_t>(op)].Countdown = std::max(1, n); }

void ScriptedConsole::FailAlways(ConsoleOp op) { faults_[static_cast<std::size_t>(op)].Always = true; }

void ScriptedConsole::StopFailing(ConsoleOp op) { faults_[static_cast<std::size_t>(op)] = Fault{}; }

void ScriptedConsole::LimitRowWrite(ConsoleOp op, int cells) {
  if (op == ConsoleOp::WriteRowCharacters) charLimit_ = cells;
  if (op == ConsoleOp::WriteRowAttributes) attributeLimit_ = cells;
}

void ScriptedConsole::ClearFaults() {
  faults_.fill(Fault{});
  charLimit_ = attributeLimit_ = -1;
}

// A countdown fault fires once and then rests at 0, while Always fails every call; in both cases
// Enter has already counted the call.
void ScriptedConsole::EnterPlanned(ConsoleOp op) {
  Fault& fault = faults_[static_cast<std::size_t>(op)];
  bool fail = fault.Always;
  if (fault.Countdown > 0 && --fault.Countdown == 0) fail = true;
  if (fail) throw ConsoleError(std::string("Scripted failure of ") + ConsoleOpName(op) + ".");
}

// --- Read-out ---------------------------------------------------------------

std::u16string ScriptedConsole::Row(int row) const {
  std::u16string text = model_.RowText(row);
  // For an all-blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole row is
  // erased and an empty string comes back.
  text.erase(text.find_last_not_of(u' ') + 1);
  return text;
}

std::vector<ConsoleColor> ScriptedConsole::RowColors(int row) const {
  std::vector<ConsoleColor> colors;
  for (const Cell& cell : model_.RowCells(row)) colors.push_back(ForegroundOf(cell.Attribute));
  return colors;
}

std::vector<std::uint16_t> ScriptedConsole::RowAttributes(int row) const {
  std::vector<std::uint16_t> attributes;
  for (const Cell& cell : model_.RowCells(row)) attributes.push_back(cell.Attribute);
  return attributes;
}

std::optional<ConsoleColor> ScriptedConsole::TextColor(int row, std::u16string_view text) const {
  std::u16string full = model_.RowText(row);
  auto at = full.find(text);
  // find of an empty text matches at 0, hence the explicit empty check. Example: "OK" found at
  // column 5 gives cell 5's colour only when cell 6 has the same one.
  if (at == std::u16string::npos || text.empty()) return std::nullopt;
  ConsoleColor first = ColorAt(static_cast<int>(at), row);
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (ColorAt(static_cast<int>(at + i), row) != first) return std::nullopt;
  }
  return first;
}

int ScriptedConsole::FindRow(std::u16string_view text, int from) const {
  // A negative from starts at row 0; rows at or past UsedRows are not searched.
  for (int row = std::max(0, from); row < model_.UsedRows(); ++row) {
    if (model_.RowText(row).find(text) != std::u16string::npos) return row;
  }
  return -1;
}

std::u16string ScriptedConsole::WindowText() const {
  std::u16string text;
  for (int i = 0; i < model_.WindowHeight(); ++i) {
    if (i > 0) text.push_back(u'\n');
    text += Row(model_.WindowTop() + i);
  }
  return text;
}

std::u16string ScriptedConsole::BufferText() const {
  std::u16string text;
  // The cursor's row is included even when nothing is written there. So a cursor left on blank row
  // 2 adds a trailing empty line when only rows 0 and 1 were used.
  int last = std::max(model_.UsedRows(), model_.Cursor().Top + 1);
  for (int row = 0; row < last; ++row) {
    if (row > 0) text.push_back(u'\n');
    text += Row(row);
  }
  return text;
}

// --- Console ----------------------------------------------------------------

void ScriptedConsole::Write(std::u16string_view text) {
  Enter(ConsoleOp::Write);
  model_.Write(text);
}

void ScriptedConsole::WriteLine(std::u16string_view text) {
  Enter(ConsoleOp::WriteLine);
  model_.Write(text);
  model_.NewLine();
}

void ScriptedConsole::Backspace() {
  Enter(ConsoleOp::Backspace);
  model_.Backspace();
}

ConsoleColor ScriptedConsole::ForegroundColor() {
  Enter(ConsoleOp::ForegroundColor);
  return model_.Foreground();
}

void ScriptedConsole::SetForegroundColor(ConsoleColor color) {
  Enter(ConsoleOp::SetForegroundColor);
  model_.SetForeground(color);
}

void ScriptedConsole::ResetColor() {
  Enter(ConsoleOp::ResetColor);
  model_.ResetColor();
}

void ScriptedConsole::Clear() {
  Enter(ConsoleOp::Clear);
  model_.Clear();
}

CursorPosition ScriptedConsole::GetCursorPosition() {
  Enter(ConsoleOp::GetCursorPosition);
  return model_.Cursor();
}

void ScriptedConsole::SetCursorPosition(int left, int top) {
  Enter(ConsoleOp::SetCursorPosition);
  model_.SetCursor(left, top);
}

void ScriptedConsole::SetCursorVisible(bool visible) {
  Enter(ConsoleOp::SetCursorVisible);
  model_.SetCursorVisible(visible);
}

int ScriptedConsole::WindowWidth() {
  Enter(ConsoleOp::WindowWidth);
  return model_.Width();
}

int ScriptedConsole::WindowHeight() {
  Enter(ConsoleOp::WindowHeight);
  return model_.WindowHeight();
}

int ScriptedConsole::WindowTop() {
  Enter(ConsoleOp::WindowTop);
  return model_.WindowTop();
}

int ScriptedConsole::WindowLeft() {
  Enter(ConsoleOp::WindowLeft);
  // Always 0. BufferWidth below reports the same width as WindowWidth.
  return 0;
}

int ScriptedConsole::BufferWidth() {
  Enter(ConsoleOp::BufferWidth);
  return model_.Width();
}

int ScriptedConsole::BufferHeight() {
  Enter(ConsoleOp::BufferHeight);
  return model_.BufferHeight();
}

void ScriptedConsole::SetWindowTop(int top) {
  Enter(ConsoleOp::SetWindowTop);
  model_.SetWindowTop(top);
}

int ScriptedConsole::WriteRowCharacters(int row, std::u16string_view text) {
  Enter(ConsoleOp::WriteRowCharacters);
  return model_.WriteRowCharacters(row, text, charLimit_);
}

int ScriptedConsole::WriteRowAttributes(int row, std::span<const std::uint16_t> attributes) {
  Enter(ConsoleOp::WriteRowAttributes);
  return model_.WriteRowAttributes(row, attributes, attributeLimit_);
}

void ScriptedConsole::Beep(int frequencyHz, int durationMs) {
  Enter(ConsoleOp::Beep);
  // The check comes after Enter, so a refused beep still counts as a call.
  if (frequencyHz < 37 || frequencyHz > 32767 || durationMs <= 0) {
    throw ConsoleError("The beep's frequency must be 37-32767 Hz and its duration positive.");
  }
  // Recorded at the start time, before the clock moves on by the duration.
  beeps_.push_back(BeepRecord{frequencyHz, durationMs, clock_->UtcNow()});
  // A beep blocks for its duration, as on the terminal.
  clock_->Advance(std::chrono::milliseconds(durationMs));
}

void ScriptedConsole::WriteBell() {
  Enter(ConsoleOp::WriteBell);
  bells_.push_back(clock_->UtcNow());
}

KeyInfo ScriptedConsole::ReadKey() {
  Enter(ConsoleOp::ReadKey);
  // Every resize at the head applies, however far ahead it is timed, before the key behind it is
  // read.
  ApplyResizes(true);
  if (events_.empty()) {
    throw ScriptExhaustedError("ReadKey was called but the script has no more keys.\nScreen:\n" +
                               Utf16ToUtf8(WindowText()));
  }
  // A key read ends a run of idle polls, so the limit counts only polls since the last read.
  idlePolls_ = 0;
  // Copied before pop_front, which would invalidate a reference to the front.
  Event event = events_.front();
  events_.pop_front();
  // A timed key jumps the clock forward to its time; an untimed one leaves the clock as it is.
  if (event.At) clock_->AdvanceTo(*event.At);
  return event.Key;
}

bool ScriptedConsole::KeyAvailable() {
  Enter(ConsoleOp::KeyAvailable);
  ApplyResizes(false);
  if (events_.empty()) {
    // With the default limit of 10000, the 10001st consecutive empty poll throws.
    if (++idlePolls_ > idlePollLimit_) {
      throw ScriptExhaustedError("KeyAvailable was polled " + std::to_string(idlePolls_) +
                                 " times with no scripted key left.\nScreen:\n" + Utf16ToUtf8(WindowText()));
    }
    return false;
  }
  // Due resizes were applied just above, so a resize still at the head is not yet due and no key
  // behind it is reported; a key timed in the future also gives false.
  return !events_.front().IsResize && Due(events_.front());
}

// Resizes at the head of the script take effect now, however far ahead
// they are timed; a key behind them is left for the next wait. Otherwise the
// key read that follows finds the next key, a planned failure, or the end of
// the script.
bool ScriptedConsole::WaitForKeyOrResize() {
  Enter(ConsoleOp::WaitForKeyOrResize);
  // An empty script also answers true, so the ReadKey that follows throws ScriptExhaustedError
  // instead of the screen waiting on.
  if (events_.empty() || !events_.front().IsResize) return true;
  const int width = model_.Width();
  const int height = model_.WindowHeight();
  ApplyResizes(true);
  // True only when the window ends at its old size. For example, from 80x25, resizes to 100x30 and
  // then back to 80x25 return true.
  return model_.Width() == width && model_.WindowHeight() == height;
}

void ScriptedConsole::Flush() { Enter(ConsoleOp::Flush); }

}  // namespace Vorlane
