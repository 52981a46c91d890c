"""The main road through the built program: a remembered vault is offered at start-up, unlocked (after one
wrong password), its live codes match an independent TOTP, and E ends the program cleanly. Also the way out
through the vault menu, and a start without a terminal."""

import os
import re
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import vault_writer as vw  # noqa: E402
import vorlane_e2e as e2e  # noqa: E402

PASSWORD = "correct horse \u00e9"
ENTRIES = [
    vw.Entry("Mail", b"12345678901234567890", 6, 30, vw.SHA1),
    vw.Entry("Bank", bytes(range(1, 33)), 8, 60, vw.SHA256),
    vw.Entry("Ops", b"\xfe" * 64, 10, 5, vw.SHA512),
]

ENTER_ALTERNATE_SCREEN = b"\x1b[?1049h"
LEAVE_ALTERNATE_SCREEN = b"\x1b[?1049l"
SHOW_CURSOR = b"\x1b[?25h"


class MainRoad(unittest.TestCase):
    def setUp(self):
        self.root = e2e.temporary_root(self, "vorlane-main-road-")
        self.home = os.path.join(self.root, "home")
        os.makedirs(os.path.join(self.root, "vaults"))
        self.vault_path = os.path.join(self.root, "vaults", "work.vault")
        vw.save_vault(self.vault_path, vw.Vault("Work", list(ENTRIES)), PASSWORD)
        gone = os.path.join(self.root, "vaults", "gone.vault")
        self.list_file = e2e.remember_vaults(self.home, [gone, self.vault_path])

    def session(self):
        return e2e.VorlaneSession(home=self.home)

    def assert_terminal_restored(self, s):
        entered = s.raw.rfind(ENTER_ALTERNATE_SCREEN)
        left = s.raw.rfind(LEAVE_ALTERNATE_SCREEN)
        self.assertGreaterEqual(entered, 0)
        self.assertGreater(left, entered, "the alternate screen was not left")
        self.assertGreater(s.raw.rfind(SHOW_CURSOR), entered, "the cursor was not shown again")

    def shown_code(self, s, entry):
        match = re.search(r"\d+\. " + re.escape(entry.name) + r"\s+(\d+)", s.text())
        return match.group(1) if match else None

    def test_remembered_vault_unlocked_codes_live_and_e_ends(self):
        with self.session() as s:
            s.wait_for("SELECT VAULT")
            self.assertIn("  1. work.vault", s.lines()[s.row_of("1. work.vault")])
            self.assertEqual(s.color_of("     " + self.vault_path), "DarkGray")
            self.assertFalse(s.contains("gone.vault"), s.dump())
            self.assertIn("Select vault (1-1, 0 or ESC for vault menu):", s.text())
            # The vanished vault left the list at once.
            with open(self.list_file, "rb") as f:
                self.assertEqual(f.read(), (self.vault_path + "\r\n").encode("utf-8"))

            s.send_line(" +1 ")
            s.wait_for("UNLOCK VAULT")
            self.assertTrue(s.contains("  Vault: " + self.vault_path), s.dump())
            s.wait_for("Master password:")
            s.send_line("wrong")
            s.wait_for("Incorrect password/keyfile or damaged vault.")
            self.assertEqual(s.color_of("Incorrect password/keyfile"), "Red")
            self.assertFalse(s.contains("keyfile path") or s.contains("Keyfile path"), s.dump())
            s.wait_for_gone("Incorrect password/keyfile")  # the second attempt's screen
            s.wait_for("Master password:")
            s.send_line(PASSWORD)

            s.wait_for("Ops")
            for entry in ENTRIES:
                def code_is_current(entry=entry):
                    shown = self.shown_code(s, entry)
                    now = time.time()
                    # The screen may still show the code of the second before.
                    return shown is not None and shown in {
                        e2e.totp(entry.secret, t, entry.digits, entry.period, entry.algorithm)
                        for t in (now - 1, now)}
                s.wait_until(code_is_current, timeout=5, what=f"a current code for {entry.name}")
            # The 5-second entry changes its code while the screen stays up.
            first = self.shown_code(s, ENTRIES[2])
            s.wait_until(lambda: self.shown_code(s, ENTRIES[2]) not in (None, first), timeout=8,
                         what="the Ops code to roll over")

            s.send("e")
            s.expect_exit(0)
            self.assert_terminal_restored(s)

    def test_declining_the_offer_leads_to_the_vault_menu_and_0_ends(self):
        with self.session() as s:
            s.wait_for("SELECT VAULT")
            s.esc()
            s.wait_for("Create New Vault")
            for label in ("[1]  Create New Vault", "[2]  Load A Vault", "[0]  Exit", "Select:"):
                self.assertIn(label, s.text())
            s.send("x")  # any other key only redraws the menu
            s.settle()
            self.assertIn("Create New Vault", s.text())
            s.send("0")
            s.expect_exit(0)
            self.assert_terminal_restored(s)

    def test_without_a_terminal_says_so_and_fails(self):
        binary = os.environ["VORLANE_BIN"]
        env = {"HOME": self.home, "PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8"}
        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if name in os.environ:
                env[name] = os.environ[name]
        result = subprocess.run([binary], stdin=subprocess.DEVNULL, capture_output=True, env=env, timeout=30,
                                cwd=self.root)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn(b"terminal", result.stderr)
        self.assertEqual(result.stdout, b"")


if __name__ == "__main__":
    unittest.main()
