#include "platform/TerminalRestore.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "platform/TerminalRenderer.h"

namespace Vorlane::TerminalRestore {
namespace {

// Everything the handlers touch is plain data set up before they are installed.
volatile sig_atomic_t g_armed = 0;
volatile sig_atomic_t g_restored = 1;
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_resumed = 0;
int g_inputFd = -1;
int g_outputFd = -1;
termios g_original{};
termios g_raw{};
int g_wakePipe[2] = {-1, -1};

constexpr int kOtherSignals[] = {SIGTSTP, SIGCONT, SIGWINCH};
// What each signal's handler was before ours, and whether ours replaced it.
struct sigaction g_previous[NSIG];
bool g_replaced[NSIG] = {};
bool g_installed = false;

// Whether a signal left to its default action ends the program. The
// exceptions are few and fixed: those that cannot be caught, those ignored,
// stopping or continuing by default. Every other signal, the real-time ones
// included, ends it, so the terminal is given back for all of them rather
// than for a list that misses some.
bool EndsTheProgramByDefault(int signal) {
  switch (signal) {
    // Cannot be caught.
    case SIGKILL:
    case SIGSTOP:
    // Ignored by default.
    case SIGCHLD:
    case SIGURG:
    case SIGWINCH:
    // Stop or continue by default.
    case SIGTSTP:
    case SIGTTIN:
    case SIGTTOU:
    case SIGCONT: return false;
    default: return true;
  }
}

void Replace(int signal, const struct sigaction& action) {
  g_replaced[signal] = ::sigaction(signal, &action, &g_previous[signal]) == 0;
}
std::terminate_handler g_previousTerminate = nullptr;

void WriteAll(int fd, const char* data, std::size_t size) noexcept {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

void Wake() noexcept {
  if (g_wakePipe[1] >= 0) {
    char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(g_wakePipe[1], &byte, 1);
  }
}

void OnDeadlySignal(int signal) {
  Restore();
  // The handler was reset on entry (SA_RESETHAND): die of the same signal.
  ::raise(signal);
}

// The kernel discards a stop sent to an orphaned process group: nothing
// outside the group could ever continue it. Giving the terminal back then
// would leave it cooked while the program runs on and echoes a password. A
// group we lead is ours alone (the program forks nothing); with no parent in
// our session either, as for a session leader (xterm -e, ssh -t, a new tmux
// session), it is certainly orphaned. Other orphaned groups are caught after
// the fact, when the raise below returns without a stop.
bool StopWouldBeDiscarded() noexcept {
  const pid_t self = ::getpid();
  if (::getpgrp() != self) return false;
  const pid_t parentSession = ::getsid(::getppid());
  return parentSession >= 0 && parentSession != ::getsid(0);
}

void Resume() noexcept {
  Reenter();
  g_resumed = 1;
  Wake();
}

void OnStop(int) {
  int savedErrno = errno;
  if (StopWouldBeDiscarded()) {
    errno = savedErrno;
    return;
  }
  Restore();
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  struct sigaction mine {};
  ::sigaction(SIGTSTP, &dfl, &mine);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(SIGTSTP);
  // Continued (SIGCONT's handler has already taken the terminal again), or
  // the stop was discarded and the program never stopped: take the terminal
  // back at once, before another key can be echoed.
  ::sigaction(SIGTSTP, &mine, nullptr);
  Resume();
  errno = savedErrno;
}

void OnContinue(int) {
  int savedErrno = errno;
  Resume();
  errno = savedErrno;
}

void OnResize(int) {
  int savedErrno = errno;
  g_resized = 1;
  Wake();
  errno = savedErrno;
}

void OnTerminate() {
  Restore();
  if (g_previousTerminate != nullptr) g_previousTerminate();
  std::abort();
}

void AtExit() { Restore(); }

}  // namespace

void DrainWake() noexcept {
  char buffer[64];
  if (g_wakePipe[0] < 0) return;
  while (::read(g_wakePipe[0], buffer, sizeof buffer) > 0) {
  }
}

void Arm(int inputFd, int outputFd, const termios& original, const termios& raw) {
  g_armed = 0;
  g_inputFd = inputFd;
  g_outputFd = outputFd;
  g_original = original;
  g_raw = raw;
  g_restored = 0;
  g_armed = 1;
}

void Restore() noexcept {
  if (!g_armed || g_restored) return;
  g_restored = 1;
  const char* leave = TerminalRenderer::LeaveSequence();
  WriteAll(g_outputFd, leave, std::strlen(leave));
  ::tcsetattr(g_inputFd, TCSANOW, &g_original);
}

void Reenter() noexcept {
  if (!g_armed || !g_restored) return;
  ::tcsetattr(g_inputFd, TCSANOW, &g_raw);
  const char* enter = TerminalRenderer::EnterSequence();
  WriteAll(g_outputFd, enter, std::strlen(enter));
  g_restored = 0;
}

void Disarm() noexcept {
  Restore();
  g_armed = 0;
}

bool IsArmed() noexcept { return g_armed != 0; }

void InstallHandlers() {
  if (g_installed) return;
  if (g_wakePipe[0] < 0 && ::pipe2(g_wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) g_wakePipe[0] = g_wakePipe[1] = -1;
  // From 1 to the last real-time signal. The C library keeps a few of the
  // numbers between the classic and the real-time signals for itself and
  // refuses to hand them over; they are left alone. A signal the program
  // was started with ignored (nohup) stays ignored: it ends nothing.
  for (int signal = 1; signal <= SIGRTMAX && signal < NSIG; ++signal) {
    if (!EndsTheProgramByDefault(signal)) continue;
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = OnDeadlySignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = static_cast<int>(SA_RESETHAND | SA_NODEFER);
    Replace(signal, action);
  }
  for (int signal : kOtherSignals) {
    struct sigaction action {};
    action.sa_handler = signal == SIGTSTP ? OnStop : signal == SIGCONT ? OnContinue : OnResize;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocked poll or sleep wakes up to look
    Replace(signal, action);
  }
  g_previousTerminate = std::set_terminate(OnTerminate);
  static bool atExitRegistered = false;
  if (!atExitRegistered) atExitRegistered = std::atexit(AtExit) == 0;
  g_installed = true;
}

void UninstallHandlers() {
  if (!g_installed) return;
  for (int signal = 1; signal < NSIG; ++signal) {
    if (g_replaced[signal]) ::sigaction(signal, &g_previous[signal], nullptr);
    g_replaced[signal] = false;
  }
  std::set_terminate(g_previousTerminate);
  g_installed = false;
}

int WakeFd() noexcept { return g_wakePipe[0]; }

bool TakeResized() noexcept {
  if (!g_resized) return false;
  g_resized = 0;
  return true;
}

bool TakeResumed() noexcept {
  if (!g_resumed) return false;
  g_resumed = 0;
  return true;
}

}  // namespace Vorlane::TerminalRestore
