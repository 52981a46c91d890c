"""The program in terminal windows of awkward sizes. A boxed password field in a window too narrow for its
box stops at the window's edge and typing goes on. On the TOTP screen in a window made narrower while it runs,
rows are rewritten short of the window's last column, so nothing the wide window painted may stay there: not a
digit beside a new code, and not one digit of a code hidden again. The window is resized as a user would:
TIOCSWINSZ on the pseudo-terminal, which sends SIGWINCH."""

import os
import re
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import vault_writer as vw  # noqa: E402
import vorlane_e2e as e2e  # noqa: E402

PASSWORD = "correct horse"
# An 8-digit code starts on column 32 ("   1. " and a 24-column name, two spaces). In a window of 40 columns or
# fewer it would run into the last column, which rows never write: the name gives way and the code moves left.
OPS = vw.Entry("Ops", b"12345678901234567890", 8, 5, vw.SHA1)
CODE = slice(32, 40)
DIGIT_RUNS = re.compile(r"[0-9*]+")


class WindowResize(unittest.TestCase):
    def setUp(self):
        self.root = e2e.temporary_root(self, "vorlane-resize-")
        self.home = os.path.join(self.root, "home")
        self.vault_path = os.path.join(self.root, "work.vault")
        e2e.remember_vaults(self.home, [self.vault_path])

    def open_vault(self, hide_codes):
        vw.save_vault(self.vault_path, vw.Vault("Work", [OPS], hide_codes=hide_codes), PASSWORD)
        s = e2e.VorlaneSession(home=self.home, rows=30, columns=100)
        self.addCleanup(s.close)
        e2e.open_first_remembered(s, PASSWORD, "1. Ops")
        return s

    def ops_row(self, s):
        return s.lines()[s.row_of("1. Ops")]

    def code_runs(self, s):
        """The runs of digits or asterisks after the entry's number."""
        return DIGIT_RUNS.findall(self.ops_row(s)[5:])

    def test_narrowed_window_shows_the_whole_code_and_no_digit_from_before(self):
        s = self.open_vault(hide_codes=False)
        s.wait_until(lambda: self.ops_row(s)[CODE].isdigit(), what="the 8-digit code")
        for columns in (40, 38, 36, 34, 32):
            before = self.code_runs(s)
            s.resize(30, columns)
            # At 40 columns the next period's code is painted after the resize, over a last column painted
            # before it.
            if columns == 40:
                s.wait_until(lambda: self.code_runs(s) not in (before, []), timeout=10, what="the code to roll over")
            s.settle()
            row = self.ops_row(s)
            now = time.time()
            current = [e2e.totp(OPS.secret, t, OPS.digits, OPS.period, OPS.algorithm) for t in (now - 1, now)]
            # One run of digits, a whole current code: never fewer digits of it.
            self.assertEqual(len(self.code_runs(s)), 1, s.dump())
            self.assertIn(self.code_runs(s)[0], current, s.dump())
            self.assertEqual(row[columns - 1], " ", "a digit from the wide window stays beside the code\n" + s.dump())

    def test_code_hidden_again_after_narrowing_shows_no_digit(self):
        s = self.open_vault(hide_codes=True)
        s.send("r")
        s.wait_for("Reveal entry")
        s.send_line("1")
        s.wait_until(lambda: self.ops_row(s)[CODE].isdigit(), what="the revealed code")
        s.resize(30, 40)
        s.settle()
        s.send("r")
        s.wait_for("Reveal entry")
        s.esc()
        s.wait_for_gone("Reveal entry")
        s.wait_until(lambda: self.code_runs(s) == ["*" * 8], what="the code hidden again")
        s.settle()
        self.assertEqual(self.ops_row(s)[31:40], "*" * 8 + " ", s.dump())


    # Settings drawn at 100 columns, a switch turned at 40, the window widened again: the screen is drawn whole
    # at each size while it waits for a key, so the switched row reads its new badge and the row below is intact.
    def test_settings_switched_in_a_narrowed_window_shows_its_state_when_widened(self):
        s = self.open_vault(hide_codes=False)
        s.send("s")
        s.wait_for("Clear Vault")
        s.resize(30, 40)
        # Drawn anew at 40 columns, each item runs on into the row below it.
        s.wait_until(lambda: "FF ]" in [line.rstrip() for line in s.lines()], what="the items drawn in 40 columns")
        s.enter()
        s.settle()
        s.resize(30, 100)
        s.wait_until(lambda: " " * 46 + "VORLANE" in [line.rstrip() for line in s.lines()],
                     what="the header centred in 100 columns")
        s.settle()
        hide = s.lines()[s.row_of("Hide TOTP Behind Asterisks")]
        self.assertEqual(hide[38:44], "[ ON ]", s.dump())
        keyfile = s.lines()[s.row_of("Enable Keyfile")]
        self.assertTrue(keyfile.startswith("    Enable Keyfile"), s.dump())
        s.esc()
        s.wait_for("1. Ops")

    # A spell at 10 rows and back to 30: the TOTP screen shows its header and its code again.
    def test_totp_screen_shows_its_header_again_after_a_short_spell(self):
        s = self.open_vault(hide_codes=False)
        s.resize(10, 100)
        s.settle()
        s.resize(30, 100)
        s.wait_until(lambda: s.lines()[1].strip() == "VORLANE", what="the header back at the top")
        s.wait_until(lambda: s.row_of("1. Ops") is not None, what="the code row in view")



class NarrowWindow(unittest.TestCase):
    def setUp(self):
        self.root = e2e.temporary_root(self, "vorlane-narrow-")
        self.home = os.path.join(self.root, "home")
        self.vault_path = os.path.join(self.root, "work.vault")
        vw.save_vault(self.vault_path, vw.Vault("work.vault", [OPS], automatic_save=False), PASSWORD)
        e2e.remember_vaults(self.home, [self.vault_path])

    # 50x30: the 58-column box starts on column 0 and its field row is row 15; the field's cells from column 2
    # would run past the window, so the asterisks end on column 48 and the cursor waits on column 49.
    def test_export_password_longer_than_the_window_is_still_typed(self):
        with e2e.VorlaneSession(home=self.home, rows=30, columns=50) as s:
            e2e.open_first_remembered(s, PASSWORD, "1. Ops")
            e2e.open_aegis_export_formats(s, "Clear Vault")  # the list's last row; the header has scrolled out of the window
            s.down()
            s.enter()
            s.wait_for("Output file")
            s.send_line(s.path("out.json"))
            s.wait_for("Export password:")
            s.send("p" * 48)
            s.wait_until(lambda: "*" * 47 in s.text(), what="the asterisks")
            s.send("p" * 10)
            s.settle()
            self.assertEqual(s.lines()[15][2:50], "*" * 47 + " ", s.dump())
            self.assertEqual(s.cursor(), (15, 49))
            s.esc()
            s.wait_for("Configure vault behavior")
            s.esc()
            s.wait_for("1. Ops")
            s.send("e")
            s.expect_exit(0)
        self.assertFalse(os.path.exists(os.path.join(self.root, "work", "out.json")))

    # 45x30: the export format list is wider than the window. Each of its rows is cut short of the window's
    # last column instead of wrapping onto the row below, so moving its selection leaves nothing of the box on
    # the rows around it.
    def test_export_format_list_moved_in_a_window_narrower_than_it(self):
        with e2e.VorlaneSession(home=self.home, rows=30, columns=45) as s:
            e2e.open_first_remembered(s, PASSWORD, "1. Ops")
            e2e.open_aegis_export_formats(s, "Configure vault")
            s.down()
            s.wait_for("> JSON (Encrypted)")
            s.settle()
            lines = s.lines()
            # The export menu left beneath and the format list over it.
            top = min(i for i, line in enumerate(lines) if "\u250c" in line)
            bottom = max(i for i, line in enumerate(lines) if "\u2514" in line)
            for i, line in enumerate(lines):
                if top <= i <= bottom:
                    self.assertEqual(line[44], " ", s.dump())
                else:
                    self.assertFalse(set(line) & set("\u2502\u2510\u2518\u250c\u2514"), s.dump())
            plaintext = s.row_of("JSON (Plaintext)")
            self.assertEqual(lines[plaintext].rstrip(), "\u2502   JSON (Plaintext)", s.dump())
            self.assertEqual(lines[plaintext + 1].rstrip(), "\u2502 > JSON (Encrypted)", s.dump())
            s.esc()
            s.wait_for_gone("EXPORT - AEGIS")
            s.esc()
            s.wait_for("1. Ops")
            s.send("e")
            s.expect_exit(0)


class MarkInTheLastColumn(unittest.TestCase):
    # 30 columns: after a character typed into the last column, an accent typed next goes to the start of the
    # next row, where it is kept. Backspace takes the accent back from there, and off the screen.
    def test_backspace_takes_back_an_accent_typed_after_the_last_column(self):
        with e2e.VorlaneSession(rows=20, columns=30) as s:
            s.wait_for("Create New Vault")
            s.send("1")
            s.wait_for("Vault name")
            prompt = "Vault name [totp.vault]: "
            row, column = s.locate(prompt)
            typed = "x" * (29 - column - len(prompt)) + "e"
            s.send(typed)
            s.wait_until(lambda: s.lines()[row].endswith(prompt + typed), what="the last column typed into")
            s.send("\u0301")
            s.wait_until(lambda: "\u0301" in s.text(), what="the accent")
            s.key("backspace")
            s.wait_until(lambda: "\u0301" not in s.text(), what="the accent taken back")
            self.assertTrue(s.lines()[row].endswith(prompt + typed), s.dump())
            s.esc()
            s.wait_for("Create New Vault")
            s.send("0")
            s.expect_exit(0)


if __name__ == "__main__":
    unittest.main()
