"""The install step, scripts/deps.sh, run against stand-ins for the package tools (dpkg-query, apt-get, id, sudo,
sleep) that record how they were called: who installs the missing packages (root, sudo, or nobody, with the line
to run as root) and the bounded wait for a package manager that holds its lock. The stand-ins never sleep and
nothing is installed, so it passes as root and as an ordinary user alike."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE_DIR = os.environ.get("VORLANE_SOURCE_DIR") or os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
SCRIPT = os.path.join(SOURCE_DIR, "scripts", "deps.sh")

# The real tools the script and the stand-ins use; nothing else is on PATH, so a sudo installed on this machine
# cannot stand in for an absent one.
REAL_TOOLS = ("bash", "cat", "env", "grep", "stat", "touch")

STUBS = {
    "dpkg-query": """
for p in $STUB_INSTALLED; do
  if [ "$p" = "${@: -1}" ]; then printf 'install ok installed'; exit 0; fi
done
exit 1
""",
    "id": 'echo "$STUB_UID"\n',
    "apt-get": 'echo "apt-get [DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-}] $*" >>"$STUB_LOG"\n',
    # Like the real sudo, the command runs with a reset environment.
    "sudo": """
echo "sudo $*" >>"$STUB_LOG"
case "$1" in
  -n) [ "$STUB_SUDO" = allowed ]; exit ;;
  -v) [ "$STUB_SUDO" = allowed ] || [ "$STUB_SUDO" = asks ]; exit ;;
esac
exec env -i PATH="$PATH" STUB_LOG="$STUB_LOG" "$@"
""",
    # The first pause releases the lock when the test asked for that (through the holder's two pipes).
    "sleep": """
echo "sleep $*" >>"$STUB_LOG"
if [ -p "$STUB_DIR/release" ] && [ ! -e "$STUB_DIR/released.done" ]; then
  touch "$STUB_DIR/released.done"
  echo go >"$STUB_DIR/release"
  cat "$STUB_DIR/released" >/dev/null
fi
""",
}

# Holds an fcntl lock on a file, as apt and dpkg do, and with a release pipe gives it up when told.
HOLDER = """
import fcntl, sys
lock, release, released = sys.argv[1:4]
with open(lock, "a") as f:
    fcntl.lockf(f, fcntl.LOCK_EX)
    print("held", flush=True)
    if release != "-":
        with open(release) as r:
            r.readline()
        fcntl.lockf(f, fcntl.LOCK_UN)
        with open(released, "w") as w:
            w.write("released\\n")
    sys.stdin.read()
"""

PACKAGES = ["cmake", "libargon2-dev", "ninja-build"]
INSTALLED = "cmake"
ROOT_LINE = "    apt-get update && apt-get install -y --no-install-recommends libargon2-dev ninja-build\n"
UPDATE = "-o DPkg::Lock::Timeout=600 update -qq"
INSTALL = "-o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends libargon2-dev ninja-build"


class DepsScript(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="vorlane-deps-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.bin = os.path.join(self.dir, "bin")
        os.mkdir(self.bin)
        for tool in REAL_TOOLS:
            os.symlink(self._which(tool), os.path.join(self.bin, tool))
        self.log = os.path.join(self.dir, "log")
        self.lock = os.path.join(self.dir, "lock")
        open(self.lock, "w").close()

    @staticmethod
    def _which(tool):
        for folder in ("/usr/bin", "/bin"):
            if os.access(os.path.join(folder, tool), os.X_OK):
                return os.path.join(folder, tool)
        raise AssertionError(f"no {tool}")

    def stub(self, *names):
        for name in names:
            path = os.path.join(self.bin, name)
            with open(path, "w") as f:
                f.write("#!" + self._which("bash") + "\n" + STUBS[name])
            os.chmod(path, 0o755)

    def run_script(self, uid, sudo=None, installed=INSTALLED, stdin=subprocess.DEVNULL, extra_env=None):
        self.stub("dpkg-query", "id", "apt-get", "sleep")
        if sudo:
            self.stub("sudo")
        env = {"PATH": self.bin, "STUB_LOG": self.log, "STUB_DIR": self.dir, "STUB_UID": str(uid),
               "STUB_SUDO": sudo or "", "STUB_INSTALLED": installed, "VORLANE_LOCKS": self.lock}
        env.update(extra_env or {})
        run = subprocess.run([self._which("bash"), SCRIPT, *PACKAGES], env=env, stdin=stdin, capture_output=True,
                             text=True, timeout=60)
        if not os.path.exists(self.log):
            return run, []
        with open(self.log) as log:
            return run, log.read().splitlines()

    def hold_lock(self, release):
        """Starts a process holding the lock; with release, the script's first pause makes it let go."""
        pipes = []
        if release:
            for name in ("release", "released"):
                pipes.append(os.path.join(self.dir, name))
                os.mkfifo(pipes[-1])
        holder = subprocess.Popen([sys.executable, "-c", HOLDER, self.lock, *(pipes or ["-", "-"])],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.addCleanup(self._stop, holder)
        self.assertEqual(holder.stdout.readline(), "held\n")

    @staticmethod
    def _stop(holder):
        holder.kill()
        holder.communicate()

    def test_nothing_missing_runs_nothing(self):
        run, calls = self.run_script(uid=1000, installed=" ".join(PACKAGES))
        self.assertEqual((run.returncode, run.stdout, run.stderr, calls), (0, "", "", []))

    def test_who_installs_the_missing_packages(self):
        frontend = "apt-get [DEBIAN_FRONTEND=noninteractive] "
        through_sudo = "sudo env DEBIAN_FRONTEND=noninteractive apt-get "
        cases = [
            ("root", 0, "allowed", [frontend + UPDATE, frontend + INSTALL]),
            ("sudo allowed", 1000, "allowed",
             ["sudo -n true", through_sudo + UPDATE, frontend + UPDATE, through_sudo + INSTALL, frontend + INSTALL]),
        ]
        for name, uid, sudo, expected in cases:
            with self.subTest(name):
                if os.path.exists(self.log):
                    os.remove(self.log)
                run, calls = self.run_script(uid=uid, sudo=sudo)
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertEqual(calls, expected)
                self.assertIn("Installing: libargon2-dev ninja-build", run.stdout)

    def test_an_ordinary_user_without_a_way_to_root_gets_the_line_to_run_as_root(self):
        cases = [
            (None, "sudo is not installed", []),
            ("refused", "sudo cannot ask for a password without a terminal", ["sudo -n true"]),
        ]
        for sudo, reason, expected in cases:
            with self.subTest(reason):
                if os.path.exists(self.log):
                    os.remove(self.log)
                run, calls = self.run_script(uid=1000, sudo=sudo)
                self.assertNotEqual(run.returncode, 0)
                self.assertIn(f"Installing them needs root, and {reason}.", run.stderr)
                self.assertIn("\n" + ROOT_LINE, run.stderr)
                self.assertEqual(calls, expected)

    def test_at_a_terminal_sudo_may_ask_for_the_password(self):
        cases = [
            ("asks", 0, ["sudo -n true", "sudo -v"]),
            ("refused", 1, ["sudo -n true", "sudo -v"]),
        ]
        for sudo, status, first_calls in cases:
            with self.subTest(sudo):
                if os.path.exists(self.log):
                    os.remove(self.log)
                terminal, other_end = os.openpty()
                try:
                    run, calls = self.run_script(uid=1000, sudo=sudo, stdin=other_end)
                finally:
                    os.close(terminal)
                    os.close(other_end)
                self.assertEqual(run.returncode, status, run.stderr)
                self.assertEqual(calls[:2], first_calls)
                if status:
                    self.assertIn("sudo did not allow it", run.stderr)
                    self.assertIn("\n" + ROOT_LINE, run.stderr)
                    self.assertEqual(len(calls), 2)
                else:
                    self.assertEqual(calls[2], "sudo env DEBIAN_FRONTEND=noninteractive apt-get " + UPDATE)

    def test_waits_for_a_package_manager_that_holds_its_lock(self):
        self.hold_lock(release=True)
        run, calls = self.run_script(uid=0)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertIn(f"Waiting for the package manager to finish (it holds {self.lock}", run.stdout)
        self.assertIn("at most 10 minutes", run.stdout)
        frontend = "apt-get [DEBIAN_FRONTEND=noninteractive] "
        self.assertEqual(calls, ["sleep 5", frontend + UPDATE, frontend + INSTALL])

    def test_gives_up_on_a_lock_held_too_long(self):
        self.hold_lock(release=False)
        run, calls = self.run_script(uid=0, extra_env={"VORLANE_LOCK_WAIT": "15"})
        self.assertNotEqual(run.returncode, 0)
        self.assertIn("Waiting for the package manager", run.stdout)
        self.assertIn(f"The package manager still holds {self.lock} after 15 seconds", run.stderr)
        self.assertEqual(calls, ["sleep 5"] * 3)


if __name__ == "__main__":
    unittest.main()
