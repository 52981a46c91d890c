/*
 * Implements the console on a POSIX terminal by changing only the ScreenModel on each drawing
 * call; Flush hands the model to the renderer, which returns bytes for what changed, and writes
 * them with any queued bells. Resize and resume signals are taken in by PollEvents at each flush
 * and size query, so callers see the current size. Input bytes go to the key decoder, and
 * CollectKeys turns PageUp/PageDown into window scrolls and queues the other keys. KeyAvailable
 * never blocks, while WaitForKeyOrResize blocks on the input and wake descriptors, bounded by the
 * escape timeout while a sequence is pending.
 */
#include "platform/TerminalConsole.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/SecureBuffer.h"
#include "platform/TerminalRestore.h"

namespace Vorlane {
namespace {

[[noreturn]] void Fail(const char* what, int error) {
  throw ConsoleError(std::string(what) + ": " + std::strerror(error));
}

// nanosleep writes the time still left back into `remaining`, so a signal resumes the sleep rather
// than restarting it; 1500 ms starts as {1 s, 500000000 ns}.
void SleepMilliseconds(int milliseconds) {
  timespec remaining{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
  while (::nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
}

}  // namespace

void TerminalSize(int fd, int& columns, int& rows) {
  winsize size{};
  // A zero column or row count is treated like a failed call, so the model is never given an empty
  // size.
  if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    columns = size.ws_col;
    rows = size.ws_row;
  } else {
    columns = 80;
    rows = 25;
  }
}

static ScreenModel InitialModel(int fd) {
  int columns;
  int rows;
  TerminalSize(fd, columns, rows);
  return ScreenModel(columns, rows);
}

TerminalConsole::TerminalConsole(int inputFd, int outputFd, int escapeTimeoutMs, int wakeFd)
    : inputFd_(inputFd),
      outputFd_(outputFd),
      wakeFd_(wakeFd),
      escapeTimeout_(escapeTimeoutMs),
      model_(InitialModel(outputFd)) {}

void TerminalConsole::OnResize() {
  int columns;
  int rows;
  TerminalSize(outputFd_, columns, rows);
  model_.Resize(columns, rows);
}

void TerminalConsole::OnResume() {
  renderer_.Invalidate();
  OnResize();
}

void TerminalConsole::PollEvents() {
  // A resume re-reads the size itself, so the resize flag is taken only to clear it and avoid a
  // second resize.
  if (TerminalRestore::TakeResumed()) {
    OnResume();
    TerminalRestore::TakeResized();
  } else if (TerminalRestore::TakeResized()) {
    OnResize();
  }
}

void TerminalConsole::WriteOut(std::string_view bytes) {
  const char* data = bytes.data();
  std::size_t size = bytes.size();
  while (size > 0) {
    // write may take only part of the bytes; the loop advances past what was written until all are
    // sent.
    ssize_t n = ::write(outputFd_, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      // A non-blocking descriptor that is full is waited on until writable, then written again.
      if (errno == EAGAIN) {
        pollfd out{outputFd_, POLLOUT, 0};
        ::poll(&out, 1, -1);
        continue;
      }
      Fail("Could not write to the terminal", errno);
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

void TerminalConsole::Flush() {
  // Events first, so a resize is in the model before the renderer compares sizes; bells follow the
  // frame and are cleared so each rings once.
  PollEvents();
  WipingString bytes = renderer_.Render(model_);
  bytes += pendingBells_;
  pendingBells_.clear();
  if (!bytes.empty()) WriteOut(bytes);
}

// --- Drawing ------------------------------------------------------------------

void TerminalConsole::Write(std::u16string_view text) { model_.Write(text); }

void TerminalConsole::WriteLine(std::u16string_view text) {
  model_.Write(text);
  model_.NewLine();
}

void TerminalConsole::Backspace() { model_.Backspace(); }
ConsoleColor TerminalConsole::ForegroundColor() { return model_.Foreground(); }
void TerminalConsole::SetForegroundColor(ConsoleColor color) { model_.SetForeground(color); }
void TerminalConsole::ResetColor() { model_.ResetColor(); }
void TerminalConsole::Clear() { model_.Clear(); }

CursorPosition TerminalConsole::GetCursorPosition() { return model_.Cursor(); }

void TerminalConsole::SetCursorPosition(int left, int top) {
  PollEvents();
  model_.SetCursor(left, top);
}

void TerminalConsole::SetCursorVisible(bool visible) { model_.SetCursorVisible(visible); }

int TerminalConsole::WindowWidth() {
  PollEvents();
  return model_.Width();
}

int TerminalConsole::WindowHeight() {
  PollEvents();
  return model_.WindowHeight();
}

int TerminalConsole::WindowTop() {
  PollEvents();
  return model_.WindowTop();
}

int TerminalConsole::WindowLeft() { return 0; }

int TerminalConsole::BufferWidth() {
  PollEvents();
  return model_.Width();
}

int TerminalConsole::BufferHeight() {
  PollEvents();
  return model_.BufferHeight();
}

void TerminalConsole::SetWindowTop(int top) {
  PollEvents();
  model_.SetWindowTop(top);
}

int TerminalConsole::WriteRowCharacters(int row, std::u16string_view text) {
  return model_.WriteRowCharacters(row, text);
}

int TerminalConsole::WriteRowAttributes(int row, std::span<const std::uint16_t> attributes) {
  return model_.WriteRowAttributes(row, attributes);
}

// --- Sound --------------------------------------------------------------------

void TerminalConsole::Beep(int frequencyHz, int durationMs) {
  // Checked before any bell is queued, so a rejected beep leaves no bell behind.
  if (frequencyHz < 37 || frequencyHz > 32767 || durationMs <= 0) {
    throw ConsoleError("The beep's frequency must be 37-32767 Hz and its duration positive.");
  }
  // A terminal has no tone generator: ring its bell for the beep's time.
  pendingBells_ += '\a';
  // The bell is sent at once; the sleep then stands in for the tone's duration.
  Flush();
  SleepMilliseconds(durationMs);
}

void TerminalConsole::WriteBell() { pendingBells_ += '\a'; }

// --- Keys -----------------------------------------------------------------------

bool TerminalConsole::ReadInput() {
  // The bytes read may be a password's: zeroed once the decoder has them.
  char buffer[256];
  for (;;) {
    ssize_t n = ::read(inputFd_, buffer, sizeof buffer);
    if (n > 0) {
      decoder_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)));
      // Only the bytes read this time are zeroed; lastInput_ then starts the escape timeout over.
      Cleanse(buffer, static_cast<std::size_t>(n));
      lastInput_ = std::chrono::steady_clock::now();
      return true;
    }
    // A read of zero bytes is end of file, so the terminal is gone; EAGAIN means nothing was
    // waiting.
    if (n == 0) throw ConsoleError("The terminal has closed.");
    if (errno == EINTR) continue;
    if (errno == EAGAIN) return false;
    Fail("Could not read from the terminal", errno);
  }
}

void TerminalConsole::CheckEscapeTimeout() {
  // A lone ESC stays pending until no byte has followed it for escapeTimeout_, and is then settled
  // as a key.
  if (decoder_.Pending() && std::chrono::steady_clock::now() - lastInput_ >= escapeTimeout_) {
    decoder_.TimeoutElapsed();
  }
}

void TerminalConsole::CollectKeys() {
  while (decoder_.HasKey()) {
    KeyInfo key = decoder_.PopKey();
    if (key.Key == ConsoleKey::PageUp || key.Key == ConsoleKey::PageDown) {
      // Scroll the window over the buffer like a console's scroll bar, within
      // the rows in use.
      int height = model_.WindowHeight();
      // Last top row for scrolling: with height 25, 100 used rows and the cursor on row 40, it is
      // min(buffer height, 100) - 25 = 75, so PageDown from top 60 lands on 75.
      int lastTop = std::max(0, std::min(model_.BufferHeight(), std::max(model_.UsedRows(), model_.Cursor().Top + 1)) - height);
      int top = model_.WindowTop() + (key.Key == ConsoleKey::PageUp ? -height : height);
      model_.SetWindowTop(std::clamp(top, 0, std::max(lastTop, 0)));
      continue;
    }
    ready_.push_back(key);
  }
}

bool TerminalConsole::KeyAvailable() {
  // Shows earlier drawing and takes in a pending resize before the queue is checked.
  Flush();
  if (!ready_.empty()) return true;
  pollfd in{inputFd_, POLLIN, 0};
  while (::poll(&in, 1, 0) > 0 && (in.revents & (POLLIN | POLLHUP | POLLERR))) {
    if (!ReadInput()) break;
  }
  CheckEscapeTimeout();
  CollectKeys();
  Flush();  // shows a scroll at once
  return !ready_.empty();
}

KeyInfo TerminalConsole::ReadKey() {
  while (!WaitForKeyOrResize()) {
  }
  return ready_.PopFront();
}

bool TerminalConsole::WaitForKeyOrResize() {
  // Size at entry; a resize during the wait returns false so the caller can redraw.
  const int width = model_.Width();
  const int height = model_.WindowHeight();
  for (;;) {
    CheckEscapeTimeout();
    CollectKeys();
    // After the keys are taken in: a page key scrolls the window without
    // delivering a key, and that scroll must show before the wait below.
    // The flush also takes in a resize signalled meanwhile.
    Flush();
    if (!ready_.empty()) return true;
    if (model_.Width() != width || model_.WindowHeight() != height) return false;
    int timeout = -1;
    if (decoder_.Pending()) {
      auto left = escapeTimeout_ - (std::chrono::steady_clock::now() - lastInput_);
      // With a 75 ms timeout and 30 ms since the last byte, poll waits 45 ms; rounding up keeps it
      // from waking early, and a timeout already past gives 0.
      timeout = static_cast<int>(std::max<long long>(0, std::chrono::ceil<std::chrono::milliseconds>(left).count()));
    }
    pollfd fds[2] = {{inputFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    int ready = ::poll(fds, wakeFd_ >= 0 ? 2 : 1, timeout);
    if (ready < 0) {
      if (errno == EINTR) continue;
      Fail("Could not wait for a key", errno);
    }
    // The wake bytes are drained so poll does not return at once again; the signal itself is taken
    // by the next Flush.
    if (wakeFd_ >= 0 && (fds[1].revents & POLLIN)) TerminalRestore::DrainWake();
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) ReadInput();
  }
}

}  // namespace Vorlane
