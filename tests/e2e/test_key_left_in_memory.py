"""After a vault is unlocked and closed again, the derived vault key is nowhere in the program's memory: the
test reads the running program's memory through /proc and looks for the key, computed here from the password
and the file's header."""

import os
import re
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
    """The mapping names (with offsets) where the bytes occur in the process's memory."""
    found = []
    with open(f"/proc/{pid}/mem", "rb", buffering=0) as mem:
        for start, end, name in readable_regions(pid):
            try:
                mem.seek(start)
                data = mem.read(end - start)
            except OSError:
                continue  # a mapping that went away or cannot be read (device memory)
            offset = data.find(needle)
            while offset >= 0:
                found.append(f"{name or 'anonymous'}+{offset:#x}")
                offset = data.find(needle, offset + 1)
    return found


class KeyLeftInMemory(unittest.TestCase):
    def setUp(self):
        self.root = e2e.temporary_root(self, "vorlane-e2e-key-")
        self.vault = os.path.join(self.root, "work.vault")
        vw.save_vault(self.vault, vw.Vault("Work", [ENTRY]), PASSWORD, costs=COSTS)
        with open(self.vault, "rb") as f:
            header = vw.parse_header(f.read())
        self.key = vw.derive_key(PASSWORD, None, header.salt, *COSTS)

    def test_the_vault_key_is_gone_once_the_vault_is_closed(self):
        with e2e.VorlaneSession(cwd=self.root) as s:
            s.wait_for("Create New Vault")
            e2e.skip_unless_memory_readable(self, s.child.pid)
            s.send("2")
            s.wait_for("Selection / Path:")
            s.send_line(self.vault)
            s.wait_for("Master password:")
            s.send_line(PASSWORD)
            s.wait_for("Mail")
            s.esc()
            s.wait_for("Create New Vault")
            s.settle()
            # The search itself must be able to see what it looks for.
            self.assertTrue(places_holding(s.child.pid, "Create New Vault".encode("utf-16-le")) or
                            places_holding(s.child.pid, b"Create New Vault"))
            self.assertEqual(places_holding(s.child.pid, self.key), [])


if __name__ == "__main__":
    e2e.main()
