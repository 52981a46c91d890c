"""A vault on a file system whose modes are fixed by the mount (bindfs showing every file 0644 and ignoring chmod, as
a FAT stick or an SMB share shows fixed modes), where the vault file's own lock is not used and no file can be kept
unnamed: a save goes through a fresh temporary name and leaves none behind, and it holds the lock in the user's data
folder, so while another save of the same user holds that lock the save waits, says the vault is busy and writes
nothing; once the lock is free, the kept change is saved. Needs root and bindfs: skipped (77) otherwise."""

import fcntl
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import vault_writer as vw  # noqa: E402
import vorlane_e2e as e2e  # noqa: E402

PASSWORD = "Tr0ub4dor&3-horse"
SECRET = b"12345678901234567890"
SAVE_TIMEOUT = 60  # unlocks and saves use the program's full Argon2 costs
BUSY = "is being saved by another program"


class FixedModeMount(unittest.TestCase):
    def setUp(self):
        if os.geteuid() != 0:
            self.skipTest("needs root to mount a file system")
        if shutil.which("bindfs") is None:
            self.skipTest("needs bindfs")
        # A folder of its own in /tmp, whatever TMPDIR is.
        self.root = tempfile.mkdtemp(prefix="vorlane-e2e-fixed-", dir="/tmp")
        self.addCleanup(shutil.rmtree, self.root, True)
        backing = os.path.join(self.root, "backing")
        self.mount = os.path.join(self.root, "stick")
        os.makedirs(backing)
        os.makedirs(self.mount)
        mounted = subprocess.run(["bindfs", "-p", "0644,a+X", "--chmod-ignore", backing, self.mount],
                                 capture_output=True, check=False)
        if mounted.returncode != 0:
            self.skipTest("bindfs could not mount: " + mounted.stderr.decode(errors="replace"))
        self.addCleanup(subprocess.run, ["umount", self.mount], check=False)
        self.home = os.path.join(self.root, "home")
        self.vault = os.path.join(self.mount, "team.vault")
        vw.save_vault(self.vault, vw.Vault("team.vault", [vw.Entry("Mail", SECRET)]), PASSWORD)
        e2e.remember_vaults(self.home, [self.vault])

    def names_on_disk(self):
        return [entry.name for entry in vw.load_vault(self.vault, PASSWORD).entries]

    def test_saves_hold_the_users_own_lock_whatever_the_mode(self):
        with e2e.VorlaneSession(home=self.home, columns=180, cwd=self.root) as s:
            e2e.open_first_remembered(s, PASSWORD, "Mail", timeout=SAVE_TIMEOUT)
            e2e.add_entry(s, "First")
            s.wait_for("Entry added and saved.", timeout=SAVE_TIMEOUT)
            self.assertEqual(self.names_on_disk(), ["Mail", "First"])
            self.assertEqual(stat.S_IMODE(os.stat(self.vault).st_mode), 0o644)
            self.assertEqual(os.listdir(self.mount), ["team.vault"], "a temporary save file stayed behind")

            locks = os.path.join(self.home, ".local", "share", "Vorlane", "locks")
            lock_names = [name for name in os.listdir(locks) if name.endswith(".lock")]
            self.assertTrue(lock_names, "the save took no lock in the data folder")
            held = [os.open(os.path.join(locks, name), os.O_RDONLY) for name in lock_names]
            try:
                for fd in held:
                    fcntl.flock(fd, fcntl.LOCK_EX)
                s.wait_for_gone("Entry added and saved.")
                e2e.add_entry(s, "Second")
                s.wait_for(BUSY, timeout=SAVE_TIMEOUT)
                self.assertNotIn("Entry added and saved.", s.text())
                self.assertEqual(self.names_on_disk(), ["Mail", "First"])
            finally:
                for fd in held:
                    os.close(fd)
            s.send("x")
            s.wait_for("Second")
            e2e.add_entry(s, "Third")
            s.wait_for("Entry added and saved.", timeout=SAVE_TIMEOUT)
            self.assertEqual(self.names_on_disk(), ["Mail", "First", "Second", "Third"])
            self.assertEqual(os.listdir(self.mount), ["team.vault"])
            s.send("e")
            s.expect_exit(0)


if __name__ == "__main__":
    e2e.main()
