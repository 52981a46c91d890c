#!/usr/bin/python3
"""Cold unlock, end to end: Enter on the master password to the first code.

Writes a one-entry vault with the default costs (256 MiB, 4 passes, 4
lanes) into a temporary folder and, for each run, starts build/vorlane
there in a pseudo-terminal with HOME and XDG_DATA_HOME inside it, waits at
the password prompt, pauses (so that the derivation meets its memory cold,
as a user's does), types the password and times Enter to the first paint
of the TOTP screen. Beside each run, a fresh process times one bare
argon2id_hash_raw call of the reference library with the same costs, after
the same pause; which side goes first swaps every run.

Prints each pair and the min/median/max of both sides and of their ratio,
with the load average, since other work on the machine counts too.

A benchmark, not a test: ctest does not run it. Needs Debian's python3
with pexpect, pyte, argon2 and cryptography (as the end-to-end tests do):
    /usr/bin/python3 bench/cold_unlock.py [--runs 7] [--pause 4]
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))

import vault_writer as vw  # noqa: E402
import vorlane_e2e as e2e  # noqa: E402

PASSWORD = "cold unlock"

BARE = r"""
import ctypes, ctypes.util, sys, time
lib = ctypes.CDLL(ctypes.util.find_library("argon2") or "libargon2.so.1")
u32, size, ptr = ctypes.c_uint32, ctypes.c_size_t, ctypes.c_void_p
lib.argon2id_hash_raw.argtypes = [u32, u32, u32, ptr, size, ptr, size, ptr, size]
m, t, p = (int(v) for v in sys.argv[1:4])
password = b"cold unlock"
salt = bytes(range(32))
out = ctypes.create_string_buffer(32)
start = time.perf_counter()
status = lib.argon2id_hash_raw(t, m, p, password, len(password), salt, len(salt), out, 32)
elapsed = time.perf_counter() - start
assert status == 0, status
print(elapsed)
"""


def make_home(root):
    home = os.path.join(root, "home")
    settings = os.path.join(home, ".local", "share", "Vorlane")
    os.makedirs(settings)
    vault_path = os.path.join(root, "cold.vault")
    vw.save_vault(vault_path, vw.Vault("Cold", [vw.Entry("Entry 1", bytes(range(1, 21)))]), PASSWORD,
                  costs=vw.DEFAULT_COSTS)
    with open(os.path.join(settings, "vault-location.cfg"), "wb") as f:
        f.write((vault_path + "\r\n").encode("utf-8"))
    return home


def ours(binary, home, pause):
    with e2e.VorlaneSession(binary=binary, home=home) as s:
        s.wait_for("SELECT VAULT", timeout=60)
        s.send_line("1")
        s.wait_for("Master password:", timeout=60)
        s.send(PASSWORD)
        s.settle()
        time.sleep(pause)
        start = time.monotonic()
        s.send("\r")
        while not s.contains("Entry 1"):
            if not s.pump(0.001):
                raise RuntimeError("the program ended before the first code:\n" + s.dump())
            if time.monotonic() - start > 120:
                raise RuntimeError("no code after 120 s:\n" + s.dump())
        elapsed = time.monotonic() - start
        s.send("e")
        s.expect_exit(0, timeout=60)
    return elapsed


def bare(pause):
    time.sleep(pause)
    m, t, p = vw.DEFAULT_COSTS
    result = subprocess.run([sys.executable, "-c", BARE, str(m), str(t), str(p)], check=True,
                            capture_output=True, text=True)
    return float(result.stdout)


def summary(name, values, unit=" s"):
    return (f"{name}: min {min(values):.3f}{unit} median {statistics.median(values):.3f}{unit} "
            f"max {max(values):.3f}{unit}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--binary", default=os.path.join(HERE, "..", "build", "vorlane"))
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--pause", type=float, default=4.0, help="seconds of quiet before each timed call")
    args = parser.parse_args()
    binary = os.path.abspath(args.binary)
    root = tempfile.mkdtemp(prefix="vorlane-cold-")
    try:
        home = make_home(root)
        unlocks, bares, ratios, loads = [], [], [], []
        for run in range(args.runs):
            with open("/proc/loadavg") as f:
                loads.append(float(f.read().split()[0]))
            if run % 2 == 0:
                unlock = ours(binary, home, args.pause)
                reference = bare(args.pause)
            else:
                reference = bare(args.pause)
                unlock = ours(binary, home, args.pause)
            unlocks.append(unlock)
            bares.append(reference)
            ratios.append(unlock / reference)
            print(f"run {run + 1}: Enter to first code {unlock:.3f} s, bare libargon2 {reference:.3f} s, "
                  f"ratio {unlock / reference:.2f} (load {loads[-1]:.2f})", flush=True)
        print(summary("Enter to first code", unlocks))
        print(summary("bare libargon2", bares))
        print(summary("ratio", ratios, unit="x"))
        print(f"ratio of medians {statistics.median(unlocks) / statistics.median(bares):.2f}x; "
              f"load average {min(loads):.2f}-{max(loads):.2f} on {os.cpu_count()} CPUs")
    finally:
        shutil.rmtree(root, True)


if __name__ == "__main__":
    main()
