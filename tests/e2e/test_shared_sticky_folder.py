"""A vault in a shared sticky folder (mode 1777, like /tmp) while another user holds every lock he can take there:
the folder's own, and that of any file in it he can open. Two windows save one after the other with the usual
message, never the one for a save held up by another program, and the vault holds both windows' entries.
Needs root, to be that other user, and a folder he can reach: the test's own under /tmp, since TMPDIR may be
private (mode 0700, as pam_tmpdir or mktemp -d make it)."""

import fcntl
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import vault_writer as vw  # noqa: E402
import vorlane_e2e as e2e  # noqa: E402

PASSWORD = "Tr0ub4dor&3-horse"
SECRET = b"12345678901234567890"
SAVE_TIMEOUT = 60
BUSY = "is being saved by another program"
NOBODY = 65534
# The folder every user shares; the test's folder goes there rather than into TMPDIR, which others may not enter.
SHARED_PARENT = "/tmp"


class SharedStickyFolder(unittest.TestCase):
    def setUp(self):
        if os.geteuid() != 0:
            self.skipTest("needs root: another user holds the locks")
        self.root = e2e.temporary_root(self, "vorlane-e2e-sticky-", parent=SHARED_PARENT)
        os.chmod(self.root, 0o711)
        self.shared = os.path.join(self.root, "shared")
        os.mkdir(self.shared)
        os.chmod(self.shared, 0o1777)
        self.vault = os.path.join(self.shared, "v.vault")
        vw.save_vault(self.vault, vw.Vault("v.vault", [vw.Entry("Mail", SECRET)]), PASSWORD)
        self.home = os.path.join(self.root, "home")
        e2e.remember_vaults(self.home, [self.vault])

    def hold_every_lock_as_another_user(self):
        """A process of another user that locks the folder and every file there it can open, until the test ends;
        returns how many files it locked. Skips the test when that user cannot be had or cannot reach the
        folder, with the reason."""
        ready_r, ready_w = os.pipe()
        stop_r, stop_w = os.pipe()
        pid = os.fork()
        if pid == 0:
            try:
                os.close(ready_r)
                os.close(stop_w)
                try:
                    os.setgroups([])
                    os.setgid(NOBODY)
                    os.setuid(NOBODY)
                except OSError as error:
                    os.write(ready_w, f"cannot become user {NOBODY}: {error}".encode())
                    os._exit(0)
                try:
                    held = [os.open(self.shared, os.O_RDONLY | os.O_DIRECTORY)]
                except OSError as error:
                    os.write(ready_w, f"user {NOBODY} cannot reach the shared folder: {error}".encode())
                    os._exit(0)
                fcntl.flock(held[0], fcntl.LOCK_EX)
                files = 0
                for name in os.listdir(self.shared):
                    try:
                        fd = os.open(os.path.join(self.shared, name), os.O_RDONLY | os.O_NONBLOCK)
                        fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
                        held.append(fd)
                        files += 1
                    except OSError:
                        pass
                os.write(ready_w, f"held {files}".encode())
                os.read(stop_r, 1)
            finally:
                os._exit(0)
        os.close(ready_w)
        os.close(stop_r)
        self.addCleanup(os.waitpid, pid, 0)
        self.addCleanup(os.close, stop_w)
        # One write of less than a pipe's atomic size: read whole.
        answer = os.read(ready_r, 4096).decode()
        os.close(ready_r)
        self.assertTrue(answer, "the other user's process ended without a word")
        if not answer.startswith("held "):
            self.skipTest(answer)
        return int(answer.split()[1])

    def session(self):
        return e2e.VorlaneSession(home=self.home, columns=140, cwd=self.root)

    def open_remembered(self, s):
        e2e.open_first_remembered(s, PASSWORD, "Mail", timeout=SAVE_TIMEOUT)

    def add_entry(self, s, name):
        e2e.add_entry(s, name)
        s.wait_for("Entry added and saved.", timeout=SAVE_TIMEOUT)
        self.assertNotIn(BUSY, s.text())

    def test_another_users_locks_hold_no_save_up(self):
        # The vault is private: he can open nothing in the folder but the folder.
        self.assertEqual(self.hold_every_lock_as_another_user(), 0)
        with self.session() as a:
            self.open_remembered(a)
            self.add_entry(a, "FromA")
            with self.session() as b:
                self.open_remembered(b)
                self.add_entry(b, "FromB")
                b.send("e")
                b.expect_exit(0)
            a.send("e")
            a.expect_exit(0)
        names = [entry.name for entry in vw.load_vault(self.vault, PASSWORD).entries]
        self.assertEqual(names, ["Mail", "FromA", "FromB"])
        self.assertEqual(os.stat(self.vault).st_mode & 0o7777, 0o600)
        self.assertEqual(os.listdir(self.shared), ["v.vault"])


if __name__ == "__main__":
    e2e.main()
