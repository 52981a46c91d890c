"""Aegis backups through the built program: the real encrypted backup is imported from the settings screen
(password "test"), its three TOTP entries show live codes, and an encrypted export of the vault opens with an
independent implementation (tests/aegis/open_backup.py: hashlib.scrypt and the cryptography package)."""

import os
import re
import stat
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import vault_writer as vw  # noqa: E402
import vorlane_e2e as e2e  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
OPEN_BACKUP = os.path.join(HERE, "..", "aegis", "open_backup.py")
FIXTURES = os.environ.get("VORLANE_AEGIS_FIXTURES_DIR") or os.path.join(HERE, "..", "fixtures", "aegis")
PASSWORD = "vault password"
EXPORT_PASSWORD = "export p\u00e4ss"
MAIL = vw.Entry("Mail", b"12345678901234567890", 6, 30, vw.SHA1)

# The TOTP entries of the real backups, as they arrive: issuer as name, name as account.
IMPORTED = [
    ("Deno", "Mason", "4SJHB4GSD43FZBAI7C2HLRJGPQ", 6, 30, vw.SHA1),
    ("SPDX", "James", "5OM4WOOGPLQEF6UGN3CPEOOLWU", 7, 20, vw.SHA256),
    ("Airbnb", "Elijah", "7ELGJSGXNCCTV3O6LKJWYFV2RA", 8, 50, vw.SHA512),
]
ALGORITHM_NAMES = {vw.SHA1: "SHA1", vw.SHA256: "SHA256", vw.SHA512: "SHA512"}


def fixture(name):
    path = os.path.join(FIXTURES, name)
    if not os.path.isfile(path):
        raise AssertionError(f"missing test fixture {path}")
    return path


def decode_base32(text):
    import base64
    return base64.b32decode(text + "=" * (-len(text) % 8))


class AegisImportExport(unittest.TestCase):
    def setUp(self):
        self.root = e2e.temporary_root(self, "vorlane-aegis-e2e-")
        self.home = os.path.join(self.root, "home")
        self.vault_path = os.path.join(self.root, "work.vault")
        vw.save_vault(self.vault_path, vw.Vault("work.vault", [MAIL]), PASSWORD)
        e2e.remember_vaults(self.home, [self.vault_path])

    def shown_code(self, s, name):
        match = re.search(r"\d+\. " + re.escape(name) + r"\s+(\d+)", s.text())
        return match.group(1) if match else None

    def wait_for_current_code(self, s, name, secret, digits, period, algorithm):
        def current():
            now = time.time()
            return self.shown_code(s, name) in {e2e.totp(secret, t, digits, period, algorithm) for t in (now - 1, now)}
        s.wait_until(current, timeout=5, what=f"a current code for {name}")

    def test_import_encrypted_backup_then_export_encrypted(self):
        with e2e.VorlaneSession(home=self.home) as s:
            s.wait_for("SELECT VAULT")
            s.send_line("1")
            s.wait_for("Master password:")
            s.send_line(PASSWORD)
            s.wait_for("Mail")

            # Import through Settings > Import > Aegis Authenticator.
            e2e.start_aegis_import(s, fixture("aegis_encrypted.json"))
            s.wait_for("Aegis vault password:")
            s.send_line("test")
            s.wait_for("TOTP entries ready to import : 3", timeout=60)
            self.assertIn("Unsupported entries skipped  : 4", s.text())
            self.assertIn("Invalid entries skipped      : 0", s.text())
            s.send("y")
            s.wait_for("Import complete. Added: 3, overwritten: 0, duplicate skipped: 0. Changes saved.",
                       timeout=60)
            self.assertEqual(s.color_of("Import complete."), "Green")
            s.wait_for("Configure vault behavior")  # the settings screen again, after the 3 s status
            s.esc()

            s.wait_for("Airbnb")
            self.wait_for_current_code(s, "Mail", MAIL.secret, 6, 30, vw.SHA1)
            for name, _account, secret, digits, period, algorithm in IMPORTED:
                self.wait_for_current_code(s, name, decode_base32(secret), digits, period, algorithm)

            # The import was saved (automatic save is on): the vault file was rewritten, with the program's
            # own costs. Opening it here would cost a full Argon2 run, so the header is checked instead.
            with open(self.vault_path, "rb") as f:
                header = vw.parse_header(f.read())
            self.assertEqual((header.memory_kib, header.iterations, header.lanes), (262144, 4, 4))

            # Export through Settings > Export > Aegis Authenticator > JSON (Encrypted).
            e2e.start_encrypted_aegis_export(s)
            s.wait_for("Output file [work-aegis-encrypted.json]:")
            s.enter()  # the default name, in the working folder
            s.wait_for("Export password:")
            s.send_line(EXPORT_PASSWORD)
            s.wait_for("Confirm password:")
            s.send_line(EXPORT_PASSWORD)
            target = os.path.join(s.work, "work-aegis-encrypted.json")
            s.wait_for("Encrypted Aegis JSON exported: " + target[:40], timeout=60)
            s.wait_for("Configure vault behavior")
            s.esc()
            s.wait_for("Airbnb")
            s.send("e")
            s.expect_exit(0)

        self.assertEqual(stat.S_IMODE(os.stat(target).st_mode), 0o600)
        self.assertFalse(os.path.exists(target + ".tmp"))
        result = subprocess.run([sys.executable, OPEN_BACKUP, target, EXPORT_PASSWORD], capture_output=True,
                                timeout=120)
        self.assertEqual(result.returncode, 0, result.stderr)
        expected = ["totp\tMail\t\t\t" + vw._base32(MAIL.secret) + "\tSHA1\t6\t30"]
        for name, account, secret, digits, period, algorithm in IMPORTED:
            expected.append("\t".join(["totp", account, name, "", secret, ALGORITHM_NAMES[algorithm], str(digits),
                                       str(period)]))
        self.assertEqual(result.stdout.decode("utf-8").splitlines(), expected)


if __name__ == "__main__":
    unittest.main()
