#pragma once
// The program's hold on its terminal for the whole run.
//
//   int main() {
//     return Vorlane::RunInTerminal([&] { Program::Main(flows); });
//   }
//
// RunInTerminal disables core dumps, refuses to start (message on stderr,
// exit status 1) unless stdin and stdout are both terminals, switches to raw
// mode and the alternate screen, installs the console and clock as the
// current ones, runs the program and gives the terminal back however it ends.
#include <functional>
#include <memory>

#include "platform/Console.h"
#include "platform/SystemClock.h"
#include "platform/TerminalConsole.h"

namespace Vorlane {

// stdin or stdout is not a terminal; what() is the text for stderr.
class TerminalUnavailableError : public ConsoleError {
 public:
  using ConsoleError::ConsoleError;
};

// A core dump would hold the master password and decrypted secrets.
void DisableCoreDumps() noexcept;

class TerminalSession {
 public:
  // Takes over stdin/stdout; throws TerminalUnavailableError when either is
  // not a terminal. `escapeTimeoutMs` is how long a lone ESC waits for the
  // rest of a sequence.
  explicit TerminalSession(int escapeTimeoutMs = TerminalConsole::kDefaultEscapeTimeoutMs);
  // Flushes and restores the terminal.
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  TerminalConsole& GetConsole() { return *console_; }
  SystemClock& GetClock() { return clock_; }

 private:
  std::unique_ptr<TerminalConsole> console_;
  SystemClock clock_;
};

// Runs `program` on the terminal (see above). Returns 0 when it returns, 1
// when there is no terminal; an exception from `program` propagates after
// the terminal has been restored.
int RunInTerminal(const std::function<void()>& program,
                  int escapeTimeoutMs = TerminalConsole::kDefaultEscapeTimeoutMs);

}  // namespace Vorlane
