"""A data folder made by another user: XDG_DATA_HOME points into a shared folder where another user created
`Vorlane` first, with his link at `vault-location.cfg` to the user's notes. The program says once, at start-up,
that the folder is not used and why; Load A Vault, the default vault location, creating a vault remembered
elsewhere and the Remember switch all go on without it, and no file of the user changes.
Needs root, to make the folder another user's."""

import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import vorlane_e2e as e2e  # noqa: E402

PASSWORD = "Correct horse 9 Battery"
SLOW = 90.0  # one Argon2id run at the program's full costs, on a busy machine
OTHER = 65534
NOTES = b"my own notes, not a list\n"


def snapshot(path):
    """What must not change about a file or folder entry, without following a link."""
    st = os.lstat(path)
    return (st.st_ino, st.st_mode, st.st_uid, st.st_gid, st.st_size, st.st_mtime_ns)


class ForeignDataFolder(unittest.TestCase):
    def setUp(self):
        if os.geteuid() != 0:
            self.skipTest("needs root: the data folder must belong to another user")
        # A fresh folder of its own in /tmp, whatever TMPDIR says (it may be private to one user).
        self.root = tempfile.mkdtemp(prefix="vorlane-e2e-foreign-", dir="/tmp")
        self.addCleanup(shutil.rmtree, self.root, True)
        os.chmod(self.root, 0o711)
        self.home = os.path.join(self.root, "home")
        os.mkdir(self.home, 0o700)
        self.notes = os.path.join(self.home, "notes.txt")
        with open(self.notes, "wb") as f:
            f.write(NOTES)
        # The shared place, and the other user's folder in it with his link to the user's notes.
        self.shared = os.path.join(self.root, "shared")
        os.mkdir(self.shared)
        os.chmod(self.shared, 0o1777)
        self.data = os.path.join(self.shared, "Vorlane")
        os.mkdir(self.data, 0o755)
        self.link = os.path.join(self.data, "vault-location.cfg")
        os.symlink(self.notes, self.link)
        os.lchown(self.link, OTHER, OTHER)
        os.chown(self.data, OTHER, OTHER)
        self.before = self.files()

    def files(self):
        seen = {}
        for folder in (self.home, self.data):
            for name in sorted(os.listdir(folder)):
                seen[os.path.join(folder, name)] = snapshot(os.path.join(folder, name))
        seen[self.data] = snapshot(self.data)
        with open(self.notes, "rb") as f:
            seen["notes"] = f.read()
        return seen

    def session(self):
        return e2e.VorlaneSession(home=self.home, xdg_data_home=self.shared, columns=160, cwd=self.root)

    def test_another_users_data_folder_is_refused_and_nothing_of_the_user_changes(self):
        refusal = f"The folder '{self.data}' belongs to another user (uid {OTHER})."
        with self.session() as s:
            # Said once, at start-up, in Red, naming the folder and why.
            s.wait_for("Could not read the remembered vault locations: " + refusal)
            self.assertEqual(s.color_of("Error: Could not read"), "Red")
            s.wait_for("Press any key to return...")
            s.send("x")

            # Load A Vault lists nothing, says nothing more, and deletes nothing.
            s.wait_for("Create New Vault")
            s.send("2")
            s.wait_for("Selection / Path:")
            self.assertNotIn("Error", s.text())
            s.esc()

            # The default location is that folder: refused, nothing made there.
            s.wait_for("Create New Vault")
            s.send("1")
            s.wait_for("Vault name [totp.vault]:")
            s.send_line("")
            s.wait_for(f"Location [{self.data}/]:")
            s.send_line("")
            s.wait_for("Could not create/access vault location: " + refusal)
            s.send("x")

            # A vault in a folder of the user's, to be remembered: made and opened, with no second message.
            s.wait_for("Create New Vault")
            s.send("1")
            s.wait_for("Vault name [totp.vault]:")
            s.send_line("work")
            s.wait_for("Location [")
            s.send_line(self.home)
            s.wait_for("Remember this vault location on future launches? (Y/N):")
            s.send("y")
            s.wait_for("Master password:")
            s.send(PASSWORD)
            s.wait_for("*" * len(PASSWORD))
            s.enter()
            s.wait_for("Confirm password:")
            s.send_line(PASSWORD)
            s.wait_for("No TOTP entries yet.", timeout=SLOW)
            self.assertNotIn("Error", s.text())

            # The switch shows that it is not remembered, and switching it on is refused with the reason.
            s.send("s")
            s.wait_for("SETTINGS")
            s.wait_for("Remember Vault Location")
            self.assertIn("[OFF ]", s.lines()[s.row_of("Remember Vault Location")])
            s.down(2)
            s.enter()
            s.wait_for(refusal)
            s.send("x")
            s.wait_for_gone(refusal)
            self.assertIn("[OFF ]", s.lines()[s.row_of("Remember Vault Location")])
            s.esc()
            s.wait_for("No TOTP entries yet.")
            s.send("e")
            s.expect_exit(0)

        after = self.files()
        vault = os.path.join(self.home, "work.vault")
        self.assertIn(vault, after)
        del after[vault]
        self.assertEqual(after, self.before)


if __name__ == "__main__":
    e2e.main()
