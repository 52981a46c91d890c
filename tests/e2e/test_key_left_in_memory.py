"""After a vault is unlocked and closed again, neither the derived vault key nor the typed password is anywhere
in the program's memory: the test reads the running program's memory through /proc and looks for the key,
computed here from the password and the file's header, and for the password as a string and as the key
records the terminal's keys are queued in, one per character."""

import os
import re
import struct
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import vault_writer as vw  # noqa: E402
import vorlane_e2e as e2e  # noqa: E402

PASSWORD = "pass-key-scrub"
ENTRY = vw.Entry("Mail", b"12345678901234567890")
# One lane keeps the whole derivation on the calling thread's stack.
COSTS = (65536, 1, 1)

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


class KeyLeftInMemory(unittest.TestCase):
    def setUp(self):
        self.root = e2e.temporary_root(self, "vorlane-e2e-key-")
        self.vault = os.path.join(self.root, "work.vault")
        vw.save_vault(self.vault, vw.Vault("Work", [ENTRY]), PASSWORD, costs=COSTS)
        with open(self.vault, "rb") as f:
            header = vw.parse_header(f.read())
        self.key = vw.derive_key(PASSWORD, None, header.salt, *COSTS)

    def open_and_close(self, s, key_by_key):
        """Opens the vault by its path, then goes back to the menu with Esc; the password is typed in one burst
        or key by key, as a person does, so that every key goes through the queues on its own."""
        s.wait_for("Create New Vault")
        e2e.skip_unless_memory_readable(self, s.child.pid)
        s.send("2")
        s.wait_for("Selection / Path:")
        s.send_line(self.vault)
        s.wait_for("Master password:")
        for burst in (PASSWORD if key_by_key else [PASSWORD]):
            s.send(burst)
            s.pump(0.02)
        s.enter()
        s.wait_for("Mail")
        s.esc()
        s.wait_for("Create New Vault")
        s.settle()
        # The search itself must be able to see what it looks for.
        self.assertTrue(places_holding(s.child.pid, "Create New Vault".encode("utf-16-le")) or
                        places_holding(s.child.pid, b"Create New Vault"))

    def test_the_vault_key_is_gone_once_the_vault_is_closed(self):
        with e2e.VorlaneSession(cwd=self.root) as s:
            self.open_and_close(s, key_by_key=False)
            self.assertEqual(places_holding(s.child.pid, self.key), [])

    def test_no_trace_of_the_typed_password_once_the_vault_is_closed(self):
        with e2e.VorlaneSession(cwd=self.root) as s:
            self.open_and_close(s, key_by_key=True)
            pid = s.child.pid
            # The record pattern finds records laid out as the program lays them out.
            records = b"".join(struct.pack("<iHHI", 65 + i, ord(c), 0, 0) for i, c in enumerate(PASSWORD[3:9]))
            self.assertTrue(key_record_runs(PASSWORD).search(b"\x01" * 5 + records))
            self.assertEqual(places_holding(pid, key_record_runs(PASSWORD)), [])
            self.assertEqual(places_holding(pid, PASSWORD.encode("utf-16-le")), [])
            self.assertEqual(places_holding(pid, PASSWORD.encode("utf-8")), [])


if __name__ == "__main__":
    e2e.main()
