"""A vault made through the screens: name, location, remember, the password
twice; it opens on the TOTP screen, is offered again at the next start and
opens there with its password; the file on disk opens with the independent reader."""

import os
import re
import stat
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import vault_writer  # noqa: E402
import vorlane_e2e as e2e  # noqa: E402

# Upper, lower, digits and a space as its symbol.
PASSWORD = "Correct horse 9 Battery"
SLOW = 90.0  # one Argon2id run at the program's full costs, on a busy machine


def answer_name_and_location(s, name, location):
    """From the vault menu to the remember question: a name, then a location,
    each answered as typed (an empty answer takes the default)."""
    s.wait_for("Create New Vault")
    s.send("1")
    s.wait_for("Vault name [totp.vault]:")
    s.send_line(name)
    s.wait_for("Location [")
    s.send_line(location)
    s.wait_for("Remember this vault location on future launches? (Y/N):")


class CreateVaultEndToEnd(unittest.TestCase):
    def test_create_quit_and_open_again(self):
        with e2e.VorlaneSession() as s:
            folder = s.path("my vaults")
            answer_name_and_location(s, "work", ' "' + folder + '" ')
            s.send("y")

            s.wait_for("Master password:")
            s.wait_for("] 0/5")
            self.assertEqual(s.color_of("  Password policy: ["), "Red")
            s.send(PASSWORD[:13])  # "Correct horse": cases and the space, one short of the length
            s.wait_for("] 3/5")
            s.send(PASSWORD[13:])
            s.wait_for("] 5/5")
            self.assertEqual(s.color_of("  Password policy: ["), "Green")
            # The policy line can be drawn before the last star: wait for exactly one star per character.
            s.wait_for(re.compile(r"Master password: \*{%d}$" % len(PASSWORD), re.MULTILINE))
            s.enter()
            s.wait_for("Confirm password:")
            s.send_line(PASSWORD)

            s.wait_for("Add Entry", timeout=SLOW)
            s.wait_for("No TOTP entries yet.")
            s.send("e")
            s.expect_exit(0)

            vault = os.path.join(folder, "work.vault")
            self.assertTrue(os.path.isfile(vault))
            self.assertEqual(stat.S_IMODE(os.stat(vault).st_mode), 0o600)
            self.assertEqual(os.listdir(folder), ["work.vault"], "a temporary save file stayed behind")
            with open(s.vault_location_file, "rb") as f:
                self.assertEqual(f.read(), vault.encode("utf-8") + b"\r\n")
            opened = vault_writer.load_vault(vault, PASSWORD)
            self.assertEqual(opened.name, "work.vault")
            self.assertEqual(opened.entries, [])
            self.assertTrue(opened.automatic_save)
            self.assertFalse(opened.hide_codes)
            with open(vault, "rb") as f:
                header = vault_writer.parse_header(f.read())
            self.assertFalse(header.keyfile)
            self.assertEqual((header.memory_kib, header.iterations, header.lanes), vault_writer.DEFAULT_COSTS)

            with e2e.VorlaneSession(home=s.home) as again:
                again.wait_for("Select vault (1-1, 0 or ESC for vault menu):")
                self.assertIn("1. work.vault", again.text())
                self.assertTrue(again.contains(vault), again.dump())
                again.send_line("1")
                again.wait_for("Master password:")
                again.send_line(PASSWORD)
                again.wait_for("Add Entry", timeout=SLOW)
                again.send("e")
                again.expect_exit(0)

    def test_default_location_is_the_data_folder_and_tilde_is_home(self):
        # HOME only: the data folder is then ~/.local/share/Vorlane.
        with e2e.VorlaneSession(xdg_data_home=None) as s:
            data = os.path.join(s.home, ".local", "share", "Vorlane")
            s.wait_for("Create New Vault")
            s.send("1")
            s.wait_for("Vault name [totp.vault]:")
            s.enter()
            s.wait_for("  Location [" + data + "/]: ")
            s.enter()
            s.wait_for("Remember this vault location on future launches? (Y/N):")
            self.assertTrue(os.path.isdir(data))
            self.assertEqual(stat.S_IMODE(os.stat(data).st_mode), 0o700)
            s.esc()

        with e2e.VorlaneSession() as s:
            answer_name_and_location(s, "work", "~/vaults")
            self.assertTrue(os.path.isdir(os.path.join(s.home, "vaults")))
            self.assertEqual(os.listdir(s.work), [])
            s.esc()


if __name__ == "__main__":
    unittest.main()
