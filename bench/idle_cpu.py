#!/usr/bin/python3
"""Idle CPU of the live TOTP screen: the built program in a pseudo-terminal.

Writes a vault of N entries (20 and 100000 by default) into a temporary
folder, starts build/vorlane there with HOME and XDG_DATA_HOME inside it,
unlocks the vault, lets the screen idle for --seconds and reads the
process's CPU time from /proc/<pid>/schedstat (or /stat) before and after.
Prints each run and the min/median/max share of one core per size, with
the machine's load average, since other work on the machine counts too.

A benchmark, not a test: ctest does not run it. Needs Debian's python3
with pexpect, pyte, argon2 and cryptography (as the end-to-end tests do):
    /usr/bin/python3 bench/idle_cpu.py [--runs 5] [--seconds 30] [--entries 20 100000]
"""

import argparse
import os
import shutil
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))

import vault_writer as vw  # noqa: E402
import vorlane_e2e as e2e  # noqa: E402

PASSWORD = "idle screen"


def cpu_seconds(pid):
    # The scheduler's count in nanoseconds where the kernel keeps one (the
    # program has one thread); clock ticks of 10 ms otherwise.
    try:
        with open(f"/proc/{pid}/schedstat") as f:
            return int(f.read().split()[0]) / 1e9
    except OSError:
        pass
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    # utime and stime are fields 14 and 15 of the whole line, 12 and 13 after the name.
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def make_home(root, entries):
    home = os.path.join(root, "home")
    settings = os.path.join(home, ".local", "share", "Vorlane")
    os.makedirs(settings)
    vault_path = os.path.join(root, "idle.vault")
    secret = bytes(range(1, 21))
    vault = vw.Vault("Idle", [vw.Entry(f"Entry {i + 1}", secret[i % 20:] + secret[:i % 20] + bytes([i % 251]))
                              for i in range(entries)])
    vw.save_vault(vault_path, vault, PASSWORD, costs=vw.TEST_COSTS)
    with open(os.path.join(settings, "vault-location.cfg"), "wb") as f:
        f.write((vault_path + "\r\n").encode("utf-8"))
    return home


def one_run(binary, home, entries, seconds):
    with e2e.VorlaneSession(binary=binary, home=home) as s:
        s.wait_for("SELECT VAULT", timeout=60)
        s.send_line("1")
        s.wait_for("Master password:", timeout=60)
        s.send_line(PASSWORD)
        s.wait_for(f"Entry {entries}", timeout=120)
        time.sleep(3)  # the first paints are not idle
        pid = s.child.pid
        start_cpu, start = cpu_seconds(pid), time.monotonic()
        while time.monotonic() - start < seconds:
            s.pump(0.2)  # keep reading, as a terminal does
        used, elapsed = cpu_seconds(pid) - start_cpu, time.monotonic() - start
        s.send("e")
        s.expect_exit(0, timeout=60)
    return 100.0 * used / elapsed


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--binary", default=os.path.join(HERE, "..", "build", "vorlane"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--seconds", type=float, default=30.0)
    parser.add_argument("--entries", type=int, nargs="+", default=[20, 100000])
    args = parser.parse_args()
    binary = os.path.abspath(args.binary)
    for entries in args.entries:
        root = tempfile.mkdtemp(prefix="vorlane-idle-")
        try:
            home = make_home(root, entries)
            shares = []
            for run in range(args.runs):
                with open("/proc/loadavg") as f:
                    load = f.read().split()[0]
                share = one_run(binary, home, entries, args.seconds)
                shares.append(share)
                print(f"{entries} entries, run {run + 1}: {share:.2f}% of a core (load {load})", flush=True)
            print(f"{entries} entries: min {min(shares):.2f}% median {statistics.median(shares):.2f}% "
                  f"max {max(shares):.2f}% of a core over {args.seconds:g} s", flush=True)
        finally:
            shutil.rmtree(root, True)


if __name__ == "__main__":
    main()
