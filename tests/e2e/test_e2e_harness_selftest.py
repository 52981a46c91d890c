"""Checks the pseudo-terminal harness against a small stand-in program, so harness faults
are not mistaken for faults of the real program."""

import os
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import vorlane_e2e as e2e  # noqa: E402

# Raw mode, the alternate screen, a coloured title at an absolute position, lines that
# the terminal wraps when they are longer than its width, then an echo of every key
# read, until "q" ends it with status 3.
STAND_IN = r'''
import os, sys, termios, tty
fd = sys.stdin.fileno()
saved = termios.tcgetattr(fd)
tty.setraw(fd)
out = sys.stdout
out.write("\x1b[?1049h\x1b[2J\x1b[3;5H\x1b[91mTitle in red\x1b[0m")
out.write("\x1b[4;1H\x1b[37mGray text \x1b[90mdark gray\x1b[0m")
out.write("\x1b[5;1HHOME=" + os.environ["HOME"] + "\r\nXDG=" + os.environ.get("XDG_DATA_HOME", "-"))
out.write("\r\ncwd=" + os.getcwd() + "\r\n\x1b[32m" + "wrapped " * 12 + "end\x1b[0m\r\nReady> ")
out.flush()
try:
    while True:
        data = os.read(fd, 64)
        if data == b"q":
            break
        out.write("[" + data.hex() + "]")
        out.flush()
finally:
    termios.tcsetattr(fd, termios.TCSADRAIN, saved)
    out.write("\x1b[?1049l")
    out.flush()
sys.exit(3)
'''


def stand_in(**options):
    return e2e.VorlaneSession(binary=sys.executable, args=["-c", STAND_IN], rows=20, columns=80, **options)


# Turns core dumps off, as the program does, then waits to be read.
UNDUMPABLE = r'''
import ctypes, sys
PR_SET_DUMPABLE = 4
assert ctypes.CDLL(None, use_errno=True).prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0
print("ready", flush=True)
sys.stdin.read()
'''


class HarnessSelfTest(unittest.TestCase):
    def test_the_memory_test_skips_exactly_where_memory_cannot_be_read(self):
        child = subprocess.Popen([sys.executable, "-c", UNDUMPABLE], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                 text=True)
        self.addCleanup(child.communicate)
        self.assertEqual(child.stdout.readline(), "ready\n")
        try:
            with open(f"/proc/{child.pid}/mem", "rb", buffering=0):
                readable = True
        except PermissionError:
            readable = False
        reason = e2e.memory_unreadable_reason()
        self.assertEqual(reason is None, readable, reason)

    def test_screen_keys_environment_and_exit(self):
        with stand_in() as s:
            s.wait_for("Ready>")
            self.assertEqual(s.row_of("Title in red"), 2)
            self.assertEqual(s.lines()[2][4:16], "Title in red")
            self.assertEqual(s.color_at(2, 4), "Red")
            self.assertEqual(s.color_of("Gray text"), "Gray")
            self.assertEqual(s.color_of("dark gray"), "DarkGray")
            self.assertEqual(s.color_of("Ready>"), "Default")
            self.assertTrue(s.home.startswith(tempfile.gettempdir()))
            self.assertTrue(s.contains("HOME=" + s.home), s.dump())
            self.assertTrue(s.contains("XDG=" + os.path.join(s.home, ".local", "share")), s.dump())
            self.assertTrue(s.contains("cwd=" + os.path.realpath(s.work)), s.dump())
            # A line longer than the 80 columns is found across the rows it wraps onto.
            wrapped = "wrapped " * 12 + "end"
            self.assertNotIn(wrapped, s.text())
            start = s.row_of("wrapped wrapped")
            self.assertEqual(s.locate(wrapped), (start, 0))
            self.assertEqual(s.locate("end"), (start + 1, len(wrapped) - 3 - 80))
            self.assertEqual(s.color_of(wrapped), "DarkGreen")
            self.assertEqual(s.settings_dir, os.path.join(s.home, ".local", "share", "Vorlane"))
            s.send("a\u00e9")
            s.wait_for("[61c3a9]")
            s.enter()
            s.wait_for("[0d]")
            s.down()
            s.wait_for("[1b5b42]")
            # A lone ESC arrives on its own, not glued to the next key.
            s.esc()
            s.send("x")
            s.wait_for("[1b][78]")
            s.send("q")
            self.assertEqual(s.wait_for_exit(), 3)
            root = s.root
        self.assertFalse(os.path.exists(root))

    def test_timeouts_and_early_exit_are_reported_with_the_screen(self):
        with stand_in(xdg_data_home=None) as s:
            s.wait_for("XDG=-")
            started = time.monotonic()
            with self.assertRaisesRegex(e2e.E2eError, "timed out.*never shown(.|\n)*Ready>"):
                s.wait_for("never shown", timeout=0.3)
            self.assertLess(time.monotonic() - started, 2.0)
            s.send("q")
            with self.assertRaisesRegex(e2e.E2eError, "program ended \\(status 3\\)"):
                s.wait_for("never shown")

    def test_totp_matches_rfc_6238(self):
        seed = b"12345678901234567890"
        self.assertEqual(e2e.totp(seed, 59, 8), "94287082")
        self.assertEqual(e2e.totp(seed, 1111111109, 8), "07081804")
        self.assertEqual(e2e.totp(b"12345678901234567890123456789012", 1234567890, 8, 30, 1), "91819424")
        self.assertEqual(e2e.totp(b"1234567890" * 6 + b"1234", 2000000000, 8, 30, "sha512"), "38618901")
        self.assertEqual(e2e.base32(b"12345678901234567890"), "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ")


if __name__ == "__main__":
    unittest.main()
