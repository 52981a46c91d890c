"""A vault kept in a synced folder and reached through a link, open in two windows at once: the first window's
save goes to the synced file and keeps the link; the second window's save, made after the first changed the
file, asks before it overwrites anything, on every save: N keeps the other window's file, Y writes this
window's vault. Leaving with E asks nothing. A FIFO at the older temporary save name does not hold a save up."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import vault_writer as vw  # noqa: E402
import vorlane_e2e as e2e  # noqa: E402

PASSWORD = "Tr0ub4dor&3-horse"
SECRET = b"12345678901234567890"
# Unlocks and saves use the program's full Argon2 costs.
SAVE_TIMEOUT = 60
CHANGED = "The vault file was changed by another program since it was opened"
NOT_SAVED = "Your changes are kept here but not saved."


class SharedVault(unittest.TestCase):
    def setUp(self):
        self.root = e2e.temporary_root(self, "vorlane-e2e-shared-")
        self.home = os.path.join(self.root, "home")
        self.real = os.path.join(self.root, "synced", "real.vault")
        self.link = os.path.join(self.root, "v.vault")
        os.makedirs(os.path.dirname(self.real))
        vw.save_vault(self.real, vw.Vault("v.vault", [vw.Entry("Mail", SECRET)]), PASSWORD)
        os.symlink(self.real, self.link)
        e2e.remember_vaults(self.home, [self.link], newline="\n")

    def session(self):
        return e2e.VorlaneSession(home=self.home, columns=140, cwd=os.path.join(self.root, "work"))

    def open_remembered(self, s):
        e2e.open_first_remembered(s, PASSWORD, "Mail", timeout=SAVE_TIMEOUT)

    def add_entry(self, s, name):
        e2e.add_entry(s, name)

    def names_on_disk(self):
        return [entry.name for entry in vw.load_vault(self.link, PASSWORD).entries]

    def assert_question(self, s):
        s.wait_for(CHANGED, timeout=SAVE_TIMEOUT)
        self.assertEqual(s.color_of(CHANGED), "Yellow")
        s.wait_for("(Y/N)")

    def test_two_windows_on_a_linked_vault(self):
        with self.session() as a, self.session() as b:
            self.open_remembered(a)
            self.open_remembered(b)

            self.add_entry(a, "FromA")
            a.wait_for("Entry added and saved.", timeout=SAVE_TIMEOUT)
            self.assertTrue(os.path.islink(self.link), "the save replaced the link")
            self.assertEqual(self.names_on_disk(), ["Mail", "FromA"])

            # A touch changes no byte: the next save goes through unasked.
            os.utime(self.real, (1, 1))
            a.wait_for_gone("Entry added and saved.")
            self.add_entry(a, "A2")
            a.wait_for("Entry added and saved.", timeout=SAVE_TIMEOUT)
            self.assertNotIn(CHANGED, a.text())
            self.assertEqual(self.names_on_disk(), ["Mail", "FromA", "A2"])

            self.add_entry(b, "FromB")
            self.assert_question(b)
            b.send("n")
            b.wait_for(NOT_SAVED)
            self.assertEqual(b.color_of(NOT_SAVED), "Red")
            self.assertNotIn("Entry added and saved.", b.text())
            self.assertEqual(self.names_on_disk(), ["Mail", "FromA", "A2"])
            self.assertTrue(os.path.islink(self.link))

            # The kept change is still on the second window's screen, and the next save asks again.
            b.send("x")
            b.wait_for("FromB")
            self.add_entry(b, "B2")
            self.assert_question(b)
            b.send("y")
            b.wait_for("Entry added and saved.", timeout=SAVE_TIMEOUT)
            self.assertEqual(self.names_on_disk(), ["Mail", "FromB", "B2"])
            self.assertTrue(os.path.islink(self.link))
            self.assertEqual([n for n in os.listdir(os.path.dirname(self.real)) if n != "real.vault"], [])

            # The first window is asked in turn; E then leaves without a question.
            self.add_entry(a, "A3")
            self.assert_question(a)
            a.esc()
            a.wait_for(NOT_SAVED)
            a.send("x")
            a.wait_for("A3")
            a.send("e")
            a.expect_exit(0)
            b.send("e")
            b.expect_exit(0)
        self.assertEqual(self.names_on_disk(), ["Mail", "FromB", "B2"])

    def test_fifo_at_the_older_temporary_name_does_not_hold_a_save_up(self):
        os.mkfifo(self.real + ".tmp")
        with self.session() as s:
            self.open_remembered(s)
            self.add_entry(s, "Added")
            s.wait_for("Entry added and saved.", timeout=SAVE_TIMEOUT)
            s.send("e")
            s.expect_exit(0)
        self.assertEqual(self.names_on_disk(), ["Mail", "Added"])
        self.assertTrue(os.path.exists(self.real + ".tmp"))


if __name__ == "__main__":
    unittest.main()
