"""Ctrl+Z at "Master password:", in both kinds of terminal session.

Started as the session leader of its terminal (as xterm -e, ssh -t or a new tmux session start it; the
harness starts it so too), the program's process group is orphaned: the kernel discards the stop and no
SIGCONT ever comes, so the terminal must stay raw and a password typed next must never be echoed. Under a
job-control shell the stop happens: the terminal is given back cooked, and on continuing the program takes
it again with a full repaint."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import vorlane_e2e as e2e  # noqa: E402

SHELL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "job_control_shell.py")
# The harness starts its terminal with echo off; a real one echoes, which is what a fault would show.
# exec keeps the process, so the program stays its terminal's session leader.
ECHO_ON = ("import os, sys, termios; a = termios.tcgetattr(0); a[3] |= termios.ECHO; "
           "termios.tcsetattr(0, termios.TCSANOW, a); os.execv(sys.argv[1], sys.argv[1:])")
PASSWORD = "Correct horse 9 Battery"
LEAVE_SCREEN = b"\x1b[?1049l"
ENTER_SCREEN = b"\x1b[?1049h"


def open_password_prompt(s: e2e.VorlaneSession) -> None:
    s.wait_for("Create New Vault")
    s.send("1")
    s.wait_for("Vault name [totp.vault]:")
    s.send_line("work")
    s.wait_for("Location [")
    s.send_line(s.path("vaults"))
    s.wait_for("Remember this vault location on future launches? (Y/N):")
    s.send("n")
    s.wait_for("Master password:")
    s.wait_for("] 0/5")


def type_password_unechoed(test: unittest.TestCase, s: e2e.VorlaneSession, typed_before: str) -> None:
    """Types the rest of the password without Enter: each key must show as an asterisk at once."""
    since = len(s.raw)
    pieces = [PASSWORD[i:i + 4] for i in range(len(typed_before), len(PASSWORD), 4)]
    for piece in pieces:
        s.send(piece)
        s.wait_for("Master password: " + "*" * (PASSWORD.index(piece) + len(piece)))
    s.wait_for("] 5/5")
    s.settle()
    for piece in pieces:
        test.assertNotIn(piece.encode(), s.raw[since:])
    for word in (w for w in PASSWORD.split() if len(w) > 1):
        test.assertNotIn(word, s.text())


class CtrlZ(unittest.TestCase):
    def session(self, *command: str) -> e2e.VorlaneSession:
        binary = os.environ.get("VORLANE_BIN")
        self.assertTrue(binary, "VORLANE_BIN is not set")
        return e2e.VorlaneSession(binary=sys.executable, args=["-c", ECHO_ON, *command, binary])

    def test_where_no_stop_can_happen_the_password_is_never_echoed(self):
        with self.session() as s:
            open_password_prompt(s)
            s.send(PASSWORD[:3])
            s.wait_for("Master password: ***")
            before_stop = len(s.raw)
            s.send_bytes(b"\x1a")
            type_password_unechoed(self, s, PASSWORD[:3])
            # The program never left its screen, not even for a moment.
            self.assertNotIn(LEAVE_SCREEN, s.raw[before_stop:])
            self.assertIn("Master password:", s.text())
            self.assertEqual(s.color_of("  Password policy: ["), "Green")
            s.send_bytes(e2e.KEYS["ctrl-c"])
            s.wait_for_exit()
            self.assertTrue(s.raw.endswith(LEAVE_SCREEN), "the terminal is given back at the end")

    def test_under_a_job_control_shell_it_stops_and_continues_with_a_full_repaint(self):
        with self.session(sys.executable, SHELL) as s:
            open_password_prompt(s)
            s.send(PASSWORD[:3])
            s.wait_for("Master password: ***")
            before_stop = len(s.raw)
            s.send_bytes(b"\x1a")
            s.wait_for("[stopped, terminal as before]")
            self.assertIn(LEAVE_SCREEN, s.raw[before_stop:])
            before_continue = len(s.raw)
            s.send_line("fg")
            # Every row is painted again: the shell's lines are gone and the prompt is back as it was.
            s.wait_for_gone("[stopped")
            s.wait_for("Master password: ***")
            self.assertIn(ENTER_SCREEN, s.raw[before_continue:])
            type_password_unechoed(self, s, PASSWORD[:3])
            s.send_bytes(e2e.KEYS["ctrl-c"])
            s.wait_for_exit()
            self.assertTrue(s.raw.endswith(LEAVE_SCREEN), "the terminal is given back at the end")


if __name__ == "__main__":
    unittest.main()
