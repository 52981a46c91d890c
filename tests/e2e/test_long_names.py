"""A vault whose file name is close to the 255-byte limit on names (78 CJK
characters and ".vault": 240 bytes) is created through the screens, which
saves it; it opens, and no temporary file stays beside it."""

import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import vault_writer  # noqa: E402
import vorlane_e2e as e2e  # noqa: E402

PASSWORD = "Correct horse 9 Battery"
SLOW = 90.0  # one Argon2id run at the program's full costs, on a busy machine


class LongNameEndToEnd(unittest.TestCase):
    def test_a_vault_named_with_78_cjk_characters_is_created_and_saved(self):
        name = "\u4e00" * 78
        file_name = name + ".vault"
        self.assertEqual(len(file_name.encode("utf-8")), 240)
        with e2e.VorlaneSession() as s:
            folder = s.path("vaults")
            s.wait_for("Create New Vault")
            s.send("1")
            s.wait_for("Vault name [totp.vault]:")
            s.send_line(name)
            s.wait_for("Location [")
            s.send_line(folder)
            s.wait_for("Remember this vault location on future launches? (Y/N):")
            s.send("n")
            s.wait_for("Master password:")
            s.send(PASSWORD)
            s.wait_for(re.compile(r"Master password: \*{%d}$" % len(PASSWORD), re.MULTILINE))
            s.enter()
            s.wait_for("Confirm password:")
            s.send_line(PASSWORD)
            s.wait_for("Add Entry", timeout=SLOW)
            self.assertFalse(s.contains("File name too long"), s.dump())
            vault = os.path.join(folder, file_name)
            self.assertEqual(os.listdir(folder), [file_name], "a temporary save file stayed behind")
            self.assertEqual(vault_writer.load_vault(vault, PASSWORD).entries, [])
            s.send("e")
            s.expect_exit(0)


if __name__ == "__main__":
    unittest.main()
