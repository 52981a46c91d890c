/*
 * Holds the terminal for one run. The constructor checks that both standard streams are terminals,
 * arms TerminalRestore with the original and raw settings, switches to raw mode and the program's
 * screen, then builds the console and a clock on it. The destructor flushes and gives the terminal
 * back, and RunInTerminal ties that to the program's whole run.
 */
#include "platform/TerminalSession.h"

#include <sys/prctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/Current.h"
#include "platform/TerminalRestore.h"

namespace Vorlane {
namespace {

constexpr int kInput = STDIN_FILENO;
constexpr int kOutput = STDOUT_FILENO;

// No echo, no line editing, no CR/LF translation, no flow control; ISIG stays
// so that Ctrl+C still interrupts.
termios RawMode(termios mode) {
  // Clears break handling, parity stripping, CR/NL translation and XON/XOFF, so every key byte,
  // Ctrl+S and Ctrl+Q included, reaches the program unchanged.
  mode.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  mode.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  mode.c_cflag |= CS8;
  // VMIN 1 with VTIME 0 makes each read wait for at least one byte and return as soon as one
  // arrives.
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  return mode;
}

}  // namespace

void DisableCoreDumps() noexcept {
  ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  // Soft and hard limits are both zero, so the program cannot raise the core size again without
  // privilege.
  rlimit none{0, 0};
  ::setrlimit(RLIMIT_CORE, &none);
}

TerminalSession::TerminalSession(int escapeTimeoutMs) {
  DisableCoreDumps();
  if (!::isatty(kInput) || !::isatty(kOutput)) {
    throw TerminalUnavailableError(
        "Vorlane needs an interactive terminal: standard input and standard output must both be a terminal.");
  }
  termios original{};
  if (::tcgetattr(kInput, &original) != 0) {
    throw TerminalUnavailableError(std::string("Vorlane cannot use this terminal: ") + std::strerror(errno));
  }
  termios raw = RawMode(original);
  // Handlers are installed and armed before raw mode is set, so a signal at any later moment
  // already finds the original settings to put back.
  TerminalRestore::InstallHandlers();
  TerminalRestore::Arm(kInput, kOutput, original, raw);
  // TCSANOW keeps keys typed ahead; they are read as the first keys.
  if (::tcsetattr(kInput, TCSANOW, &raw) != 0) {
    int error = errno;
    // Disarm writes the leave sequence and restores the original settings before the handlers are
    // removed.
    TerminalRestore::Disarm();
    TerminalRestore::UninstallHandlers();
    throw TerminalUnavailableError(std::string("Vorlane cannot use this terminal: ") + std::strerror(error));
  }
  const char* enter = TerminalRenderer::EnterSequence();
  [[maybe_unused]] ssize_t written = ::write(kOutput, enter, std::strlen(enter));
  console_ = std::make_unique<TerminalConsole>(kInput, kOutput, escapeTimeoutMs, TerminalRestore::WakeFd());
  clock_ = SystemClock(console_.get());
}

TerminalSession::~TerminalSession() {
  try {
    console_->Flush();
  } catch (const ConsoleError&) {
    // Giving the terminal back matters more than the last frame.
  }
  TerminalRestore::Disarm();
  TerminalRestore::UninstallHandlers();
}

int RunInTerminal(const std::function<void()>& program, int escapeTimeoutMs) {
  std::unique_ptr<TerminalSession> session;
  try {
    session = std::make_unique<TerminalSession>(escapeTimeoutMs);
  } catch (const TerminalUnavailableError& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  // Declared after `session`, so it is destroyed first; if `program` throws, unwinding still runs
  // the session's destructor and the terminal is restored before the exception leaves.
  ScopedPlatform platform(session->GetConsole(), session->GetClock());
  program();
  return 0;
}

}  // namespace Vorlane
