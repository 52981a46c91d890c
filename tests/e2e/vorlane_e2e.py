"""Drives the built program in a pseudo-terminal of its own, for end-to-end tests.

    with VorlaneSession() as s:           # binary from VORLANE_BIN
        s.wait_for("Create New Vault")
        s.send("1")
        s.wait_for("Vault name")
        s.send_line("work")
        s.esc()
        s.wait_for_exit()                 # returns the exit status

Every session gets a fresh temporary folder: HOME and XDG_DATA_HOME point
into it, so the per-user list never touches the real home, and the working
folder is a folder inside it too. Output is fed into a pyte screen; the
helpers poll the terminal briefly instead of sleeping for fixed times.

Run with /usr/bin/python3 (Debian's python3-pexpect and python3-pyte).
"""

from __future__ import annotations

import hashlib
import hmac
import os
import re
import shutil
import struct
import sys
import tempfile
import time
import unittest
from typing import Callable, Dict, List, Optional, Sequence, Tuple, Union

import pexpect
import pyte

DEFAULT_ROWS = 30
DEFAULT_COLUMNS = 100
DEFAULT_TIMEOUT = 15.0
POLL_SECONDS = 0.02
# A lone ESC is told apart from an escape sequence by a pause of 50-100 ms,
# so nothing may follow it sooner than this.
ESC_QUIET_SECONDS = 0.15
# The exit status of a test script whose tests skipped themselves; CTest reports
# it as skipped (the end-to-end tests' SKIP_RETURN_CODE), never as passed.
SKIPPED_EXIT_STATUS = 77

KEYS: Dict[str, bytes] = {
    "enter": b"\r",
    "esc": b"\x1b",
    "backspace": b"\x7f",
    "tab": b"\t",
    "space": b" ",
    "up": b"\x1b[A",
    "down": b"\x1b[B",
    "right": b"\x1b[C",
    "left": b"\x1b[D",
    "home": b"\x1b[H",
    "end": b"\x1b[F",
    "insert": b"\x1b[2~",
    "delete": b"\x1b[3~",
    "pageup": b"\x1b[5~",
    "pagedown": b"\x1b[6~",
    "ctrl-c": b"\x03",
}


# (pyte colour, bold) -> console colour (pyte names SGR 33 "brown"); the renderer sends 30-37 for colours 0-7 and 90-97 for 8-15.
_CONSOLE_COLORS = {
    ("default", False): "Default",
    ("black", False): "Black", ("blue", False): "DarkBlue", ("green", False): "DarkGreen",
    ("cyan", False): "DarkCyan", ("red", False): "DarkRed", ("magenta", False): "DarkMagenta",
    ("yellow", False): "DarkYellow", ("brown", False): "DarkYellow", ("white", False): "Gray",
    ("black", True): "DarkGray", ("blue", True): "Blue", ("green", True): "Green",
    ("cyan", True): "Cyan", ("red", True): "Red", ("magenta", True): "Magenta",
    ("yellow", True): "Yellow", ("brown", True): "Yellow", ("white", True): "White",
}


class E2eError(AssertionError):
    """A wait that timed out or a program that ended unexpectedly; the message holds the screen."""


class VorlaneSession:
    def __init__(self, binary: Optional[str] = None, args: Sequence[str] = (), rows: int = DEFAULT_ROWS,
                 columns: int = DEFAULT_COLUMNS, xdg_data_home: Union[str, None, bool] = True,
                 cwd: Optional[str] = None, extra_env: Optional[Dict[str, str]] = None,
                 home: Optional[str] = None):
        """Starts the program.

        xdg_data_home: True (default) sets it to <home>/.local/share; a string
        sets it to that value; None leaves it unset. home: reuse a folder of an
        earlier session (to see its remembered vaults); it is then not removed.
        """
        binary = binary or os.environ.get("VORLANE_BIN")
        if not binary:
            raise E2eError("VORLANE_BIN is not set")
        self._owns_home = home is None
        self.root = tempfile.mkdtemp(prefix="vorlane-e2e-") if home is None else os.path.dirname(home)
        self.home = home or os.path.join(self.root, "home")
        self.work = cwd or os.path.join(self.root, "work")
        os.makedirs(self.home, exist_ok=True)
        os.makedirs(self.work, exist_ok=True)
        env = {
            "HOME": self.home,
            "TERM": "xterm-256color",
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "LANG": "C.UTF-8",
            "LC_ALL": "C.UTF-8",
        }
        if xdg_data_home is True:
            env["XDG_DATA_HOME"] = os.path.join(self.home, ".local", "share")
        elif isinstance(xdg_data_home, str):
            env["XDG_DATA_HOME"] = xdg_data_home
        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if name in os.environ:
                env[name] = os.environ[name]
        env.update(extra_env or {})
        self.env = env
        self.screen = pyte.Screen(columns, rows)
        self._stream = pyte.ByteStream(self.screen)
        self.raw = bytearray()  # everything the program wrote, for post-mortems
        self._esc_sent_at = 0.0
        self.exit_status: Optional[int] = None
        self.child = pexpect.spawn(binary, list(args), env=env, cwd=self.work, dimensions=(rows, columns),
                                   echo=False)

    # -------------------------------------------------------------- paths

    @property
    def settings_dir(self) -> str:
        base = self.env.get("XDG_DATA_HOME")
        if not base or not base.startswith("/"):
            base = os.path.join(self.home, ".local", "share")
        return os.path.join(base, "Vorlane")

    @property
    def vault_location_file(self) -> str:
        return os.path.join(self.settings_dir, "vault-location.cfg")

    def path(self, *parts: str) -> str:
        """A path inside the session's working folder."""
        return os.path.join(self.work, *parts)

    # -------------------------------------------------------------- output

    def pump(self, timeout: float = POLL_SECONDS) -> bool:
        """Feeds whatever output arrives within `timeout` into the screen; False once the program has ended."""
        if not self.child.isalive() and self.exit_status is not None:
            return False
        try:
            data = self.child.read_nonblocking(size=65536, timeout=timeout)
        except pexpect.TIMEOUT:
            return True
        except pexpect.EOF:
            self._reap()
            return False
        self.raw += data
        self._stream.feed(data)
        return True

    def _reap(self) -> None:
        if self.exit_status is None:
            self.child.close()
            self.exit_status = self.child.exitstatus if self.child.signalstatus is None \
                else -self.child.signalstatus

    def lines(self) -> List[str]:
        """The visible screen, one string per row (right-padded to the width)."""
        return list(self.screen.display)

    def text(self) -> str:
        return "\n".join(line.rstrip() for line in self.lines())

    def locate(self, needle: str) -> Optional[Tuple[int, int]]:
        """(row, column) where a text starts on the screen, or None. A text longer than what is left of its row
        (a path under a deep temporary folder) continues on the next row, so rows are searched one by one first
        and then read as one run of cells."""
        lines = self.lines()
        for row, line in enumerate(lines):
            column = line.find(needle)
            if column >= 0:
                return row, column
        at = "".join(lines).find(needle)
        if at < 0:
            return None
        return divmod(at, self.screen.columns)

    def contains(self, needle: str) -> bool:
        """Whether a text is on the screen, read across wrapped rows."""
        return self.locate(needle) is not None

    def row_of(self, needle: str) -> Optional[int]:
        found = self.locate(needle)
        return found[0] if found else None

    def color_at(self, row: int, column: int) -> str:
        """The console colour name of one cell's foreground: "Gray", "White", "DarkGray", "Red", "Green",
        "Yellow", ... ("Default" when no colour was set). pyte keeps a bright colour (SGR 90-97) as its
        base name with bold set, which is how the bright half is told apart here."""
        cell = self.screen.buffer[row][column]
        return _CONSOLE_COLORS.get((cell.fg, bool(cell.bold)), f"{cell.fg}{'+bold' if cell.bold else ''}")

    def color_of(self, needle: str) -> Optional[str]:
        """The colour of the first character of the first occurrence of a text on the screen."""
        found = self.locate(needle)
        return self.color_at(*found) if found else None

    def cursor(self):
        return self.screen.cursor.y, self.screen.cursor.x

    def dump(self) -> str:
        return "---- screen ----\n" + self.text() + "\n----------------"

    # -------------------------------------------------------------- waiting

    def wait_until(self, predicate: Callable[[], bool], timeout: float = DEFAULT_TIMEOUT,
                   what: str = "condition") -> None:
        deadline = time.monotonic() + timeout
        while True:
            self.pump(0)  # take in what is already there before judging the screen
            if predicate():
                return
            if time.monotonic() >= deadline:
                raise E2eError(f"timed out waiting for {what}\n{self.dump()}")
            if not self.pump(POLL_SECONDS):
                if predicate():
                    return
                raise E2eError(f"program ended (status {self.exit_status}) while waiting for {what}\n{self.dump()}")

    def wait_for(self, needle: Union[str, "re.Pattern[str]"], timeout: float = DEFAULT_TIMEOUT) -> None:
        """Waits until a text (or a compiled regular expression) is on the screen."""
        if isinstance(needle, str):
            self.wait_until(lambda: self.contains(needle), timeout, repr(needle))
        else:
            self.wait_until(lambda: needle.search(self.text()) is not None, timeout, needle.pattern)

    def wait_for_gone(self, needle: str, timeout: float = DEFAULT_TIMEOUT) -> None:
        self.wait_until(lambda: not self.contains(needle), timeout, f"{needle!r} to disappear")

    def settle(self, quiet: float = 0.2, timeout: float = DEFAULT_TIMEOUT) -> None:
        """Waits until the program has written nothing for `quiet` seconds."""
        deadline = time.monotonic() + timeout
        last = len(self.raw)
        quiet_since = time.monotonic()
        while time.monotonic() < deadline:
            if not self.pump(POLL_SECONDS):
                return
            if len(self.raw) != last:
                last, quiet_since = len(self.raw), time.monotonic()
            elif time.monotonic() - quiet_since >= quiet:
                return
        raise E2eError(f"output never settled\n{self.dump()}")

    # -------------------------------------------------------------- input

    def _respect_esc_pause(self) -> None:
        while time.monotonic() - self._esc_sent_at < ESC_QUIET_SECONDS:
            self.pump(POLL_SECONDS)

    def send_bytes(self, data: bytes) -> None:
        self._respect_esc_pause()
        self.child.send(data)

    def send(self, text: str) -> None:
        """Types text (UTF-8), as one burst."""
        self.send_bytes(text.encode("utf-8"))

    def send_line(self, text: str = "") -> None:
        self.send(text)
        self.enter()

    def key(self, name: str, times: int = 1) -> None:
        """Sends a named key from KEYS ("enter", "esc", "up", ...)."""
        for _ in range(times):
            if name == "esc":
                self.esc()
            else:
                self.send_bytes(KEYS[name])

    def enter(self) -> None:
        self.send_bytes(KEYS["enter"])

    def esc(self) -> None:
        self.send_bytes(KEYS["esc"])
        self._esc_sent_at = time.monotonic()

    def up(self, times: int = 1) -> None:
        self.key("up", times)

    def down(self, times: int = 1) -> None:
        self.key("down", times)

    def left(self, times: int = 1) -> None:
        self.key("left", times)

    def right(self, times: int = 1) -> None:
        self.key("right", times)

    def resize(self, rows: int, columns: int) -> None:
        self.screen.resize(rows, columns)
        self.child.setwinsize(rows, columns)

    # -------------------------------------------------------------- ending

    def wait_for_exit(self, timeout: float = DEFAULT_TIMEOUT) -> int:
        """Waits for the program to end by itself; returns its exit status (negative: killed by that signal)."""
        deadline = time.monotonic() + timeout
        while self.pump(POLL_SECONDS):
            if time.monotonic() >= deadline:
                raise E2eError(f"program did not end\n{self.dump()}")
        self._reap()
        assert self.exit_status is not None
        return self.exit_status

    def expect_exit(self, status: int = 0, timeout: float = DEFAULT_TIMEOUT) -> None:
        got = self.wait_for_exit(timeout)
        if got != status:
            raise E2eError(f"exit status {got}, expected {status}\n{self.dump()}")

    def terminate(self) -> None:
        """Ends the program if it still runs (SIGHUP, then SIGKILL)."""
        if self.child.isalive():
            self.child.terminate(force=True)
        try:
            self.child.close(force=True)
        except Exception:
            pass

    def close(self) -> None:
        self.terminate()
        if self._owns_home:
            shutil.rmtree(self.root, ignore_errors=True)

    def __enter__(self) -> "VorlaneSession":
        return self

    def __exit__(self, *exc) -> None:
        self.close()


# ------------------------------------------------------------------ running


def main() -> None:
    """Runs the calling script's tests like unittest.main(), but a run where a
    test skipped itself and none failed ends with SKIPPED_EXIT_STATUS, with
    each reason printed, so that the skip is not counted as a pass."""
    result = unittest.main(exit=False).result
    if not result.wasSuccessful():
        sys.exit(1)
    for test, reason in result.skipped:
        print(f"skipped {test.id()}: {reason}")
    sys.exit(SKIPPED_EXIT_STATUS if result.skipped else 0)


CAP_SYS_PTRACE = 19


def memory_unreadable_reason() -> str | None:
    """Why this process may not read the memory of the program, or None when
    it may. The program turns core dumps off, and the kernel then lets only a
    reader holding CAP_SYS_PTRACE see its memory: root on a machine of its
    own has it; an ordinary user has not, nor has root in a default
    container. Yama's strictest setting refuses every reader."""
    try:
        with open("/proc/sys/kernel/yama/ptrace_scope", encoding="ascii") as f:
            if f.read().strip() == "3":
                return "kernel.yama.ptrace_scope is 3, which lets no process read another's memory"
    except OSError:
        pass  # no Yama
    effective = 0
    with open("/proc/self/status", encoding="ascii") as f:
        for line in f:
            if line.startswith("CapEff:"):
                effective = int(line.split()[1], 16)
    if effective & (1 << CAP_SYS_PTRACE):
        return None
    if os.geteuid() != 0:
        return "needs root: the program turns core dumps off, so only root may read its memory"
    return ("needs CAP_SYS_PTRACE, which this root lacks (as in a default container): the program turns core "
            "dumps off, so only a reader with that capability may read its memory")


def skip_unless_memory_readable(test: unittest.TestCase, pid: int) -> None:
    """Skips the test where this process may not read the program's memory;
    where it may and the read is still refused, the test fails."""
    reason = memory_unreadable_reason()
    if reason:
        test.skipTest(reason)
    with open(f"/proc/{pid}/mem", "rb", buffering=0):
        pass


# ------------------------------------------------------------------ folders


def temporary_root(test, prefix: str, parent: Optional[str] = None) -> str:
    """A fresh folder for one test, in `parent` (by default the temporary
    folder, TMPDIR), removed when the test ends."""
    root = tempfile.mkdtemp(prefix=prefix, dir=parent)
    test.addCleanup(shutil.rmtree, root, True)
    return root


def remember_vaults(home: str, paths: Sequence[str], newline: str = "\r\n") -> str:
    """Writes the per-user list of remembered vaults under `home`, as a run
    that remembered `paths` leaves it, so the next run starts by offering
    them; returns the list file's path."""
    settings = os.path.join(home, ".local", "share", "Vorlane")
    os.makedirs(settings, mode=0o700, exist_ok=True)  # the program takes no folder its group may write to
    list_file = os.path.join(settings, "vault-location.cfg")
    with open(list_file, "wb") as f:
        f.write("".join(path + newline for path in paths).encode("utf-8"))
    return list_file


def open_first_remembered(s: VorlaneSession, password: str, shown: str, timeout: float = DEFAULT_TIMEOUT) -> None:
    """Picks the first remembered vault, types its password and waits for `shown` on the vault's screen."""
    s.wait_for("SELECT VAULT")
    s.send_line("1")
    s.wait_for("Master password:")
    s.send_line(password)
    s.wait_for(shown, timeout=timeout)


def add_entry(s: VorlaneSession, name: str, secret: str = "MZXW6") -> None:
    """From the vault's screen, adds an entry named `name` with every other answer left at its default."""
    s.send("1")
    s.wait_for("Display name")
    s.send_line(name)
    for answer in ("", "", secret, "", "", "", ""):
        s.settle()
        s.send_line(answer)


# ------------------------------------------------------------------ Settings

# Settings rows from the top: Hide, Keyfile, Remember, Automatic Save, Sound, TOTP Screen, Import, Export, Clear.
IMPORT_ROW, EXPORT_ROW = 6, 7


def open_settings_row(s: VorlaneSession, row: int, shown: str = "SETTINGS") -> None:
    """From the vault's screen, opens the settings screen and the row `row` rows from its top. `shown` is a
    text of the settings screen that is in view (in a short window its header has scrolled out)."""
    s.send("s")
    s.wait_for(shown)
    s.down(row)
    s.enter()


def start_aegis_import(s: VorlaneSession, path: str) -> None:
    """From the vault's screen, Settings > Import > Aegis Authenticator, answering the file's question."""
    open_settings_row(s, IMPORT_ROW)
    s.wait_for("Import TOTP entries from another authenticator app.")
    s.enter()
    s.wait_for("Aegis JSON file:")
    s.send_line(path)


def open_aegis_export_formats(s: VorlaneSession, settings_shown: str = "SETTINGS") -> None:
    """From the vault's screen, Settings > Export > Aegis Authenticator, up to the list of export formats."""
    open_settings_row(s, EXPORT_ROW, settings_shown)
    s.wait_for("EXPORT")
    s.enter()
    s.wait_for("EXPORT - AEGIS")


def start_aegis_export(s: VorlaneSession, encrypted: bool) -> None:
    """From the vault's screen, Settings > Export > Aegis Authenticator > JSON (Encrypted) or the plaintext JSON
    above it, up to the output file's question."""
    open_settings_row(s, EXPORT_ROW)
    s.wait_for("Export TOTP entries for use with another authenticator app.")
    s.enter()
    s.wait_for("Choose the Aegis-compatible JSON export format.")
    if encrypted:
        s.down()
    s.enter()


def start_encrypted_aegis_export(s: VorlaneSession) -> None:
    """start_aegis_export for the encrypted format."""
    start_aegis_export(s, encrypted=True)


# ------------------------------------------------------------------ TOTP


_ALGORITHMS = {0: hashlib.sha1, 1: hashlib.sha256, 2: hashlib.sha512,
               "sha1": hashlib.sha1, "sha256": hashlib.sha256, "sha512": hashlib.sha512}


def totp(secret: bytes, unix_time: Optional[float] = None, digits: int = 6, period: int = 30,
         algorithm: Union[int, str] = 0) -> str:
    """The RFC 6238 code of a raw secret at a time (default: now)."""
    counter = int(time.time() if unix_time is None else unix_time) // period
    mac = hmac.new(secret, struct.pack(">Q", counter), _ALGORITHMS[algorithm]).digest()
    offset = mac[-1] & 0x0F
    value = struct.unpack(">I", mac[offset:offset + 4])[0] & 0x7FFFFFFF
    return str(value % (10 ** digits)).zfill(digits)


def totp_candidates(secret: bytes, digits: int = 6, period: int = 30, algorithm: Union[int, str] = 0,
                    slack: int = 1) -> List[str]:
    """Codes of the current period and its neighbours, for a screen read near a period boundary."""
    now = time.time()
    return [totp(secret, now + k * period, digits, period, algorithm) for k in range(-slack, slack + 1)]


def base32(secret: bytes) -> str:
    import base64
    return base64.b32encode(secret).decode("ascii").rstrip("=")
