"""Signals that end the program by default give the terminal back: the main screen, the cursor and autowrap
come back, and the terminal's settings are those the shell had before the program started.

The program runs under a small stand-in for a shell, in the same terminal: it notes `stty -g`, starts the
program, waits for it to end and notes `stty -g` again."""

import os
import re
import signal
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import vorlane_e2e as e2e  # noqa: E402

SHELL = ("import subprocess, sys\n"
         "def stty():\n"
         "    return subprocess.run(['stty', '-g'], capture_output=True, text=True).stdout.strip()\n"
         "before = stty()\n"
         "child = subprocess.Popen(sys.argv[1:])\n"
         "print(f'CHILD {child.pid}', flush=True)\n"
         "status = child.wait()\n"
         "after = stty()\n"
         "print(f'ENDED {status} STTY {\"SAME\" if before and before == after else \"CHANGED\"}', flush=True)\n")
LEAVE_SCREEN = b"\x1b[?1049l"
SHOW_CURSOR = b"\x1b[?25h"
AUTOWRAP_ON = b"\x1b[?7h"


class SignalsGiveTheTerminalBack(unittest.TestCase):
    def run_until(self, signal_number: int) -> None:
        binary = os.environ.get("VORLANE_BIN")
        self.assertTrue(binary, "VORLANE_BIN is not set")
        with e2e.VorlaneSession(binary=sys.executable, args=["-c", SHELL, binary]) as s:
            s.wait_for("Create New Vault")
            s.wait_until(lambda: re.search(rb"CHILD (\d+)", s.raw) is not None, what="the program's id")
            pid = int(re.search(rb"CHILD (\d+)", s.raw).group(1))
            s.settle()
            since = len(s.raw)
            os.kill(pid, signal_number)
            s.wait_until(lambda: b"ENDED" in s.raw[since:], what="the program to end")
            after = bytes(s.raw[since:])
            self.assertIn(f"ENDED {-signal_number} STTY SAME".encode(), after, s.dump())
            # All three come back before the shell writes again.
            ended = after.index(b"ENDED")
            for sequence in (LEAVE_SCREEN, SHOW_CURSOR, AUTOWRAP_ON):
                self.assertIn(sequence, after[:ended])
            self.assertLess(after.rindex(AUTOWRAP_ON), after.rindex(LEAVE_SCREEN, 0, ended))

    def test_sigusr1(self):
        self.run_until(signal.SIGUSR1)

    def test_sigusr2(self):
        self.run_until(signal.SIGUSR2)

    def test_sigalrm(self):
        self.run_until(signal.SIGALRM)

    def test_a_real_time_signal(self):
        self.run_until(signal.SIGRTMIN + 3)

    def test_sigterm_as_before(self):
        self.run_until(signal.SIGTERM)


if __name__ == "__main__":
    unittest.main()
