"""After a vault is unlocked and closed again, neither the derived vault key nor anything typed as a secret is
anywhere in the program's memory: the test reads the running program's memory through /proc and looks for the
key, computed here from the password and the file's header, and for each typed secret (the master password, an
entry's Base32 secret, an Aegis import password and an Aegis export password) as UTF-8 and UTF-16 text, as the
screen's cells (UTF-16 with an attribute beside each character) and as the key records the terminal's keys are
queued in, one per character. After an Aegis export, plain or encrypted, no entry's Base32 secret is left either,
as UTF-8 or UTF-16 text."""

import base64
import hashlib
import json
import os
import re
import struct
import sys
import unittest

from cryptography.hazmat.primitives.ciphers.aead import AESGCM

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import vault_writer as vw  # noqa: E402
import vorlane_e2e as e2e  # noqa: E402

PASSWORD = "pass-key-scrub"
# Ten entries, with secrets of 8 to 103 Base32 characters: texts a plain string would keep inside itself, and
# longer ones on the heap. Bytes that look random, so that no run of their text turns up by chance.
ENTRIES = [vw.Entry("Mail", b"12345678901234567890")] + [
    vw.Entry(name, hashlib.sha512(name.encode("ascii")).digest()[:size])
    for name, size in (("Bank", 5), ("Chat", 10), ("Show", 15), ("Shop", 16), ("Game", 20), ("Home", 26), ("Code", 32),
                       ("Mesh", 40), ("Wiki", 64))]
# One lane keeps the whole derivation on the calling thread's stack.
COSTS = (65536, 1, 1)
# Typed as the new entry's secret; valid Base32, so that it goes on through the checks after Enter.
BASE32_SECRET = "KRUGS4ZANFZSAYJAMJQXGZJTGIQHGZLD"
IMPORT_PASSWORD = "import-pw-scrub"
EXPORT_PASSWORD = "export-pw-scrub"

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.environ.get("VORLANE_AEGIS_FIXTURES_DIR") or os.path.join(HERE, "..", "fixtures", "aegis")

_MAPPING = re.compile(r"^([0-9a-f]+)-([0-9a-f]+) (\S+) \S+ \S+ \S+\s*(.*)$")


def readable_regions(pid):
    """(start, end, name) of each readable mapping of the process, except the kernel's own pages."""
    regions = []
    with open(f"/proc/{pid}/maps", encoding="utf-8") as maps:
        for line in maps:
            match = _MAPPING.match(line.rstrip("\n"))
            if not match or not match.group(3).startswith("r"):
                continue
            name = match.group(4)
            if name in ("[vvar]", "[vsyscall]"):
                continue
            regions.append((int(match.group(1), 16), int(match.group(2), 16), name))
    return regions


def places_holding(pid, needle):
    """The mapping names (with offsets) where the bytes (or matches of a compiled bytes pattern) occur in the
    process's memory."""
    pattern = needle if isinstance(needle, re.Pattern) else re.compile(re.escape(needle))
    found = []
    with open(f"/proc/{pid}/mem", "rb", buffering=0) as mem:
        for start, end, name in readable_regions(pid):
            try:
                mem.seek(start)
                data = mem.read(end - start)
            except OSError:
                continue  # a mapping that went away or cannot be read (device memory)
            for match in pattern.finditer(data):
                found.append(f"{name or 'anonymous'}+{match.start():#x}")
    return found


# Any run of this many typed characters in a row, in a text layout, is a trace: an echo that grew cell by cell
# leaves its earlier lengths behind.
TEXT_RUN = 8


def text_runs(text, encode, gap=b""):
    """A pattern matching any TEXT_RUN consecutive characters of the text, each encoded by `encode` and followed
    by `gap` (a pattern for the bytes between characters)."""
    runs = []
    for first in range(len(text) - TEXT_RUN + 1):
        runs.append(b"(?:" + b"".join(re.escape(encode(c)) + gap for c in text[first:first + TEXT_RUN]) + b")")
    return re.compile(b"|".join(runs))


# The layouts a typed character may be found in, by name.
LAYOUTS = {
    "UTF-8 text": lambda text: text_runs(text, lambda c: c.encode("utf-8")),
    "UTF-16 text": lambda text: text_runs(text, lambda c: c.encode("utf-16-le")),
    # A screen cell: the character, then its two bytes of attribute.
    "screen cells": lambda text: text_runs(text, lambda c: c.encode("utf-16-le"), b"[\\x00-\\xff]{2}"),
}


# A queued key is a 12-byte record: the key code (4 bytes), the character (2 bytes, UTF-16), 2 bytes of
# padding and the modifiers (4 bytes). Any four typed characters in a row of such records is a trace.
RECORD_RUN = 4


def key_record_runs(text):
    """A pattern matching any RECORD_RUN consecutive characters of the text laid out as key records."""
    runs = []
    for first in range(len(text) - RECORD_RUN + 1):
        run = b"".join(b"[\\x00-\\xff]{4}" + re.escape(struct.pack("<H", ord(c))) + b"[\\x00-\\xff]{6}"
                       for c in text[first:first + RECORD_RUN])
        runs.append(b"(?:" + run + b")")
    return re.compile(b"|".join(runs))


def rewrapped_aegis_backup(path, password):
    """The real encrypted Aegis backup with its one slot made again for `password` (at cheap scrypt costs): the
    master key, taken out with the fixture's own password, is wrapped anew."""
    with open(os.path.join(FIXTURES, "aegis_encrypted.json"), "rb") as f:
        root = json.loads(f.read())
    slot = root["header"]["slots"][0]
    derived = hashlib.scrypt(b"test", salt=bytes.fromhex(slot["salt"]), n=slot["n"], r=slot["r"], p=slot["p"],
                             dklen=32, maxmem=128 * 1024 * 1024)
    params = slot["key_params"]
    master = AESGCM(derived).decrypt(bytes.fromhex(params["nonce"]),
                                     bytes.fromhex(slot["key"]) + bytes.fromhex(params["tag"]), None)
    salt, nonce = os.urandom(32), os.urandom(12)
    n, r, p = 1024, 8, 1
    wrapped = AESGCM(hashlib.scrypt(password.encode("utf-8"), salt=salt, n=n, r=r, p=p, dklen=32)).encrypt(
        nonce, master, None)
    slot.update(n=n, r=r, p=p, salt=salt.hex(), key=wrapped[:32].hex(),
                key_params={"nonce": nonce.hex(), "tag": wrapped[32:].hex()})
    with open(path, "w", encoding="utf-8") as f:
        json.dump(root, f)


class KeyLeftInMemory(unittest.TestCase):
    def setUp(self):
        self.root = e2e.temporary_root(self, "vorlane-e2e-key-")
        self.vault = os.path.join(self.root, "work.vault")
        vw.save_vault(self.vault, vw.Vault("Work", ENTRIES), PASSWORD, costs=COSTS)
        with open(self.vault, "rb") as f:
            header = vw.parse_header(f.read())
        self.key = vw.derive_key(PASSWORD, None, header.salt, *COSTS)

    @staticmethod
    def type_slowly(s, text):
        """Types the text key by key, as a person does, so that every key goes through the queues and is echoed
        on its own."""
        for key in text:
            s.send(key)
            s.pump(0.02)

    def open_and_close(self, s, key_by_key, while_open=lambda s: None):
        """Opens the vault by its path, does `while_open` on its screen, then goes back to the menu with Esc and
        changes the window's size twice there; the password is typed in one burst or key by key."""
        s.wait_for("Create New Vault")
        e2e.skip_unless_memory_readable(self, s.child.pid)
        s.send("2")
        s.wait_for("Selection / Path:")
        s.send_line(self.vault)
        s.wait_for("Master password:")
        if key_by_key:
            self.type_slowly(s, PASSWORD)
        else:
            s.send(PASSWORD)
        s.enter()
        s.wait_for("Mail")
        while_open(s)
        s.esc()
        s.wait_for("Create New Vault")
        # A signal saves every register on the stack, where a secret still held in one would stay behind.
        for rows, columns in ((e2e.DEFAULT_ROWS + 3, e2e.DEFAULT_COLUMNS + 7), (e2e.DEFAULT_ROWS, e2e.DEFAULT_COLUMNS)):
            s.resize(rows, columns)
            s.settle()
        s.wait_for("Create New Vault")
        # The search itself must be able to see what it looks for.
        self.assertTrue(places_holding(s.child.pid, "Create New Vault".encode("utf-16-le")) or
                        places_holding(s.child.pid, b"Create New Vault"))

    def test_the_vault_key_is_gone_once_the_vault_is_closed(self):
        with e2e.VorlaneSession(cwd=self.root) as s:
            self.open_and_close(s, key_by_key=False)
            self.assertEqual(places_holding(s.child.pid, self.key), [])

    def type_base32_secret(self, s):
        """Adds an entry up to its secret, typed key by key while the window changes size, then Enter and Esc at
        the next prompt."""
        s.send("1")
        for prompt in ("Display name *:", "Issuer / service", "Account / username / email:"):
            s.wait_for(prompt)
            s.send_line("Scrub")
        s.wait_for("Base32 secret *:")
        # A new size halfway writes the form again, echo included, in one frame.
        half = len(BASE32_SECRET) // 2
        self.type_slowly(s, BASE32_SECRET[:half])
        s.resize(e2e.DEFAULT_ROWS + 2, e2e.DEFAULT_COLUMNS + 10)
        s.wait_for("Base32 secret *: " + BASE32_SECRET[:half])
        self.type_slowly(s, BASE32_SECRET[half:])
        s.enter()
        s.wait_for("Algorithm:")
        s.esc()
        s.wait_for("Mail")

    def type_import_password(self, s):
        """Imports an encrypted Aegis backup with its password, then declines its entries."""
        backup = os.path.join(self.root, "backup.json")
        rewrapped_aegis_backup(backup, IMPORT_PASSWORD)
        e2e.start_aegis_import(s, backup)
        s.wait_for("Aegis vault password:")
        self.type_slowly(s, IMPORT_PASSWORD)
        s.enter()
        s.wait_for("TOTP entries ready to import : 3", timeout=60)
        s.send("n")
        s.wait_for("Configure vault behavior")
        s.esc()
        s.wait_for("Mail")

    def export_plain(self, s):
        """Exports the vault as a plaintext Aegis backup."""
        e2e.start_aegis_export(s, encrypted=False)
        s.wait_for("Output file [")
        s.enter()
        s.wait_for("Aegis JSON exported: ")
        s.wait_for("Configure vault behavior")
        s.esc()
        s.wait_for("Mail")

    def type_export_password(self, s):
        """Exports the vault as an encrypted Aegis backup, its password typed twice."""
        e2e.start_aegis_export(s, encrypted=True)
        s.wait_for("Output file [")
        s.enter()
        for prompt in ("Export password:", "Confirm password:"):
            s.wait_for(prompt)
            self.type_slowly(s, EXPORT_PASSWORD)
            s.enter()
        s.wait_for("Encrypted Aegis JSON exported", timeout=60)
        s.wait_for("Configure vault behavior")
        s.esc()
        s.wait_for("Mail")

    def test_no_trace_of_any_typed_secret_once_the_vault_is_closed(self):
        # The record pattern finds records laid out as the program lays them out, and the cell pattern cells.
        records = b"".join(struct.pack("<iHHI", 65 + i, ord(c), 0, 0) for i, c in enumerate(PASSWORD[3:9]))
        self.assertTrue(key_record_runs(PASSWORD).search(b"\x01" * 5 + records))
        cells = b"".join(c.encode("utf-16-le") + b"\x07\x00" for c in PASSWORD[2:12])
        self.assertTrue(LAYOUTS["screen cells"](PASSWORD).search(b"\x01" + cells))

        typed_layouts = dict(LAYOUTS, **{"key records": key_record_runs})
        text_layouts = {name: LAYOUTS[name] for name in ("UTF-8 text", "UTF-16 text")}
        # An export writes out every entry's secret as Base32 text, never typed: it is looked for as text.
        exported = {f"{entry.name}'s exported secret": (e2e.base32(entry.secret), text_layouts) for entry in ENTRIES}
        self.assertTrue(all(len(text) >= TEXT_RUN for text, _ in exported.values()))
        # Each case in a session of its own, so that later work cannot cover a trace up; the master password,
        # typed to open the vault each time, is looked for every time.
        cases = [
            ("master password", lambda s: None, {}),
            ("Base32 secret", self.type_base32_secret, {"Base32 secret": (BASE32_SECRET, typed_layouts)}),
            ("Aegis import password", self.type_import_password,
             {"Aegis import password": (IMPORT_PASSWORD, typed_layouts)}),
            ("plain Aegis export", self.export_plain, exported),
            ("encrypted Aegis export", self.type_export_password,
             dict(exported, **{"Aegis export password": (EXPORT_PASSWORD, typed_layouts)})),
        ]
        for case, work, secrets in cases:
            with e2e.VorlaneSession(cwd=self.root) as s:
                self.open_and_close(s, key_by_key=True, while_open=work)
                secrets = dict(secrets, **{"master password": (PASSWORD, typed_layouts)})
                for name, (text, looked_in) in secrets.items():
                    for layout_name, pattern in looked_in.items():
                        with self.subTest(secret=name, layout=layout_name, case=case):
                            self.assertEqual(places_holding(s.child.pid, pattern(text)), [])


if __name__ == "__main__":
    e2e.main()
