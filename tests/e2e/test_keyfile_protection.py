"""Switching keyfile protection on with a generated keyfile, reopening the vault with it, and switching it off."""

import hashlib
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import vault_writer as vw  # noqa: E402
import vorlane_e2e as e2e  # noqa: E402

PASSWORD = "Tr0ub4dor&3-horse"
SECRET = b"12345678901234567890"
# Saves use the program's full Argon2 costs.
SAVE_TIMEOUT = 60


class KeyfileProtection(unittest.TestCase):
    def setUp(self):
        self.root = e2e.temporary_root(self, "vorlane-e2e-keyfile-")
        self.home = os.path.join(self.root, "home")
        self.vault = os.path.join(self.root, "vaults", "work.vault")
        os.makedirs(os.path.dirname(self.vault))
        vw.save_vault(self.vault, vw.Vault("work.vault", [vw.Entry("Mail", SECRET)]), PASSWORD)
        # Remembered, so the run starts by offering it.
        e2e.remember_vaults(self.home, [self.vault], newline="\n")

    def session(self):
        return e2e.VorlaneSession(home=self.home, cwd=os.path.join(self.root, "work"))

    def open_remembered(self, s, keyfile=None):
        s.wait_for("Select vault (1-1")
        s.send_line("1")
        s.wait_for("Master password:")
        s.send_line(PASSWORD)
        if keyfile is not None:
            s.wait_for("This vault also requires its keyfile.")
            s.wait_for("Keyfile path:")
            s.send_line(keyfile)
        s.wait_for("Mail", timeout=SAVE_TIMEOUT)

    def open_keyfile_switch(self, s):
        s.send("s")
        s.wait_for("Enable Keyfile")
        s.down()
        s.enter()

    def leave(self, s):
        s.wait_for("Enable Keyfile")
        s.esc()
        s.wait_for("Mail")
        s.send("e")
        s.expect_exit(0)

    def header_flags(self):
        with open(self.vault, "rb") as f:
            return vw.parse_header(f.read()).keyfile

    def test_switch_on_with_a_generated_keyfile_then_off(self):
        keyfile = os.path.join(self.root, "work", "keys", "work.key")

        with self.session() as s:
            self.open_remembered(s)
            self.open_keyfile_switch(s)
            s.wait_for("ENABLE KEYFILE")
            self.assertEqual(s.color_of("ENABLE KEYFILE"), "White")
            s.send("k")
            s.wait_for("CREATE KEYFILE")
            s.wait_for("Save keyfile as:")
            s.send_line("keys/work.key")  # relative to the working folder
            s.wait_for("Keyfile protection enabled.", timeout=SAVE_TIMEOUT)
            self.leave(s)

        with open(keyfile, "rb") as f:
            content = f.read()
        self.assertEqual(len(content), 32)
        self.assertEqual(os.stat(keyfile).st_mode & 0o777, 0o600)
        digest = hashlib.sha256(content).digest()
        self.assertTrue(self.header_flags())
        with self.assertRaises(vw.VaultFormatError):
            vw.load_vault(self.vault, PASSWORD)
        self.assertEqual([e.name for e in vw.load_vault(self.vault, PASSWORD, digest).entries], ["Mail"])

        with self.session() as s:
            self.open_remembered(s, keyfile=f'"{keyfile}"')
            self.open_keyfile_switch(s)
            s.wait_for("DISABLE KEYFILE")
            s.wait_for("Vault password:")
            s.send_line("not the password")
            s.wait_for("Incorrect vault password. Keyfile protection was not changed.")
            self.assertEqual(s.color_of("Incorrect vault password."), "Red")
            s.send("x")
            s.wait_for_gone("Incorrect vault password.")
            s.send_line(PASSWORD)
            s.wait_for("Keyfile protection disabled. Password-only unlock is now active.", timeout=SAVE_TIMEOUT)
            self.leave(s)

        self.assertFalse(self.header_flags())
        vault = vw.load_vault(self.vault, PASSWORD)
        self.assertEqual([(e.name, e.secret) for e in vault.entries], [("Mail", SECRET)])
        # The generated keyfile is never removed by the program.
        self.assertTrue(os.path.exists(keyfile))


if __name__ == "__main__":
    unittest.main()
