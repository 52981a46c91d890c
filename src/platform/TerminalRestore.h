#pragma once
// Giving the terminal back, however the program ends. The restore step is
// async-signal-safe (a prepared byte string and tcsetattr), so it runs from
// signal handlers and std::terminate as well as from normal exit.
#include <termios.h>

namespace Vorlane::TerminalRestore {

// Records the terminal's original settings and the raw ones the program
// runs in; afterwards Restore() and Reenter() act on `inputFd`/`outputFd`.
void Arm(int inputFd, int outputFd, const termios& original, const termios& raw);
// Leaves the alternate screen, shows the cursor, resets colours and puts the
// original settings back. Does nothing when not armed or already restored.
void Restore() noexcept;
// Raw mode and the program's screen again (after a stop and continue).
void Reenter() noexcept;
// Restores and forgets the terminal.
void Disarm() noexcept;
bool IsArmed() noexcept;

// Handlers for every signal whose default action ends the program and that
// can be caught, from SIGINT, SIGTERM and SIGHUP to SIGUSR1, SIGALRM and the
// real-time ones (restore, then die of the signal as before); one the
// program was started with ignored stays ignored. SIGTSTP/SIGCONT (restore while
// stopped, raw mode and a repaint after; where no stop can happen, the
// terminal is kept or taken back at once), SIGWINCH (a resize), a
// std::terminate handler and an atexit step. Uninstall puts the previous
// handlers back.
void InstallHandlers();
void UninstallHandlers();

// Read end of a pipe that receives a byte whenever a resize or resume wants
// the console's attention; -1 before InstallHandlers.
int WakeFd() noexcept;
// Empties the wake pipe once poll() reported it readable.
void DrainWake() noexcept;
// Whether a resize / resume happened since the last call.
bool TakeResized() noexcept;
bool TakeResumed() noexcept;

}  // namespace Vorlane::TerminalRestore
