"""Just enough of a job-control shell to stop and continue a program, for the end-to-end tests.

    python3 job_control_shell.py PROGRAM [ARGS...]

Runs PROGRAM as the foreground job of this shell's terminal, in a process group of its own, so that a
stop asked for by Ctrl+Z really happens. When the job stops, the shell takes the terminal back, prints
"[stopped, terminal as before]" (or "[stopped, terminal changed]" when the job did not give back the
settings it started with) and reads one line, as a user typing "fg" would; then it hands the terminal
back to the job and continues it. It exits with the
job's status. Started as the session leader of a pseudo-terminal (as the e2e harness does), it dies with
that terminal, and the kernel then hangs up the job too, so nothing is left behind when a test fails.
"""

import os
import signal
import sys
import termios


def main() -> int:
    tty = sys.stdin.fileno()
    # A shell changes the terminal's foreground group from the background.
    signal.signal(signal.SIGTTOU, signal.SIG_IGN)
    settings = termios.tcgetattr(tty)
    pid = os.fork()
    if pid == 0:
        os.setpgid(0, 0)
        os.tcsetpgrp(tty, os.getpid())
        signal.signal(signal.SIGTTOU, signal.SIG_DFL)
        try:
            os.execv(sys.argv[1], sys.argv[1:])
        finally:
            os._exit(127)
    try:
        os.setpgid(pid, pid)
        os.tcsetpgrp(tty, pid)
    except OSError:
        pass  # the job got there first
    while True:
        _, status = os.waitpid(pid, os.WUNTRACED)
        if not os.WIFSTOPPED(status):
            return os.waitstatus_to_exitcode(status)
        os.tcsetpgrp(tty, os.getpgrp())
        state = "as before" if termios.tcgetattr(tty) == settings else "changed"
        os.write(sys.stdout.fileno(), f"\r\n[stopped, terminal {state}]\r\n".encode())
        line = b""
        while b"\n" not in line and b"\r" not in line:
            chunk = os.read(tty, 256)
            if not chunk:
                return 1
            line += chunk
        os.tcsetpgrp(tty, pid)
        os.killpg(pid, signal.SIGCONT)


if __name__ == "__main__":
    sys.exit(main())
