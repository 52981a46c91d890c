"""The install step, scripts/deps.sh, run against stand-ins for the package tools (dpkg-query, apt-get, id, sudo,
sleep, date) that record how they were called: who installs the missing packages (root, sudo, or nobody, with the
line to run as root), what the install prints, and the wait for a package manager that holds its lock, bounded on
a clock of the test's own. The stand-ins never sleep and nothing is installed, so it passes as root and as an
ordinary user alike."""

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
REAL_TOOLS = ("bash", "cat", "env", "grep", "mktemp", "rm", "stat", "touch", "true")

STUBS = {
    "dpkg-query": """
for p in $STUB_INSTALLED; do
  if [ "$p" = "${@: -1}" ]; then printf 'install ok installed'; exit 0; fi
done
exit 1
""",
    "id": 'echo "$STUB_UID"\n',
    # Chatty, as the real one is; STUB_APT_FAILS names a step that fails. As the real one, an update whose
    # downloads fail ends with 0 unless asked to fail on any error.
    "apt-get": """
echo "apt-get [DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-}] $*" >>"$STUB_LOG"
echo "Reading package lists... (apt-get $3)"
[ "$3" != "${STUB_APT_FAILS:-}" ] && exit 0
if [ "$3" = update ]; then
  echo "W: Failed to fetch http://deb.debian.org/debian/dists/bookworm/InRelease  Temporary failure resolving"
  [ "${4:-}" = --error-on=any ] && exit 100
  exit 0
fi
echo "E: Unable to locate package (apt-get $3)"
exit 100
""",
    # Like the real sudo, the command runs with a reset environment and every refusal ends with 1. STUB_SUDO says
    # what this user may do: "allowed" anything, "apt-get" apt-get alone, "asks" anything once the password was
    # given (sudo -v at a terminal), "other" some other command alone, "refused" nothing. It speaks the
    # language of LANG, as the real one does unless LC_ALL=C says otherwise.
    "sudo": """
echo "sudo $*" >>"$STUB_LOG"
say() {
  if [ "${LC_ALL:-}" != C ] && [ "${LANG:-}" = fr_FR.UTF-8 ]; then echo "sudo: $2" >&2; else echo "sudo: $1" >&2; fi
  exit 1
}
asking=yes
[ "$1" = -n ] && { asking=; shift; }
password_required() {
  [ -n "$asking" ] || [ -e "$STUB_DIR/validated" ] || say "a password is required" "un mot de passe est nécessaire"
}
case $STUB_SUDO in
  # Only sudo -v tells a user it does not know that; anything else first wants the password.
  refused)
    [ "$1" = -v ] || password_required
    say "Sorry, user stub may not run sudo on host." "Désolé, l'utilisateur stub ne peut pas utiliser sudo"
    ;;
  asks) password_required ;;
esac
if [ "$1" = -v ]; then
  touch "$STUB_DIR/validated"
  exit 0
fi
case $STUB_SUDO in
  apt-get) [ "$1" = apt-get ] || password_required ;;
  other) say "Sorry, user stub is not allowed to execute '$*' as root." "Désolé, $* n'est pas permis" ;;
esac
exec env -i PATH="$PATH" STUB_LOG="$STUB_LOG" STUB_APT_FAILS="${STUB_APT_FAILS:-}" "$@"
""",
    # The clock is a file: each pause moves it on by its length and STUB_SLOW more seconds (a loaded machine).
    # The first pause releases the lock when the test asked for that (through the holder's two pipes).
    "sleep": """
echo "sleep $*" >>"$STUB_LOG"
echo $(( $(cat "$STUB_DIR/clock") + $1 + ${STUB_SLOW:-0} )) >"$STUB_DIR/clock"
if [ -p "$STUB_DIR/release" ] && [ ! -e "$STUB_DIR/released.done" ]; then
  touch "$STUB_DIR/released.done"
  echo go >"$STUB_DIR/release"
  cat "$STUB_DIR/released" >/dev/null
fi
""",
    "date": 'cat "$STUB_DIR/clock"\n',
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
# What the other command needs besides: one package of it is there already, one is also in PACKAGES.
ALSO = ["libgtest-dev", "ninja-build", "python3"]
INSTALLED = "cmake python3"
ROOT_LINE = "    apt-get update && apt-get install -y --no-install-recommends libargon2-dev ninja-build libgtest-dev\n"
ROOT = "apt-get [DEBIAN_FRONTEND=noninteractive] "
SUDO = "sudo env DEBIAN_FRONTEND=noninteractive apt-get "


def update(timeout=600):
    return f"-o DPkg::Lock::Timeout={timeout} update --error-on=any"


def install(timeout=600):
    return f"-o DPkg::Lock::Timeout={timeout} install -y --no-install-recommends libargon2-dev ninja-build"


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
        for name in ("log", "validated", "clock"):
            if os.path.exists(os.path.join(self.dir, name)):
                os.remove(os.path.join(self.dir, name))
        with open(os.path.join(self.dir, "clock"), "w") as f:
            f.write("1000\n")
        self.stub("dpkg-query", "id", "apt-get", "sleep", "date")
        if sudo:
            self.stub("sudo")
        env = {"PATH": self.bin, "STUB_LOG": self.log, "STUB_DIR": self.dir, "STUB_UID": str(uid),
               "STUB_SUDO": sudo or "", "STUB_INSTALLED": installed, "VORLANE_LOCKS": self.lock}
        env.update(extra_env or {})
        run = subprocess.run([self._which("bash"), SCRIPT, *PACKAGES, "--", *ALSO], env=env, stdin=stdin,
                             capture_output=True, text=True, timeout=60)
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
        cases = [
            ("root", 0, "allowed", [ROOT + update(), ROOT + install()]),
            ("sudo allowed", 1000, "allowed",
             ["sudo -n true", SUDO + update(), ROOT + update(), SUDO + install(), ROOT + install()]),
            # No environment passes through a sudo that allows apt-get alone.
            ("sudo for apt-get alone", 1000, "apt-get",
             ["sudo -n true", "sudo -n apt-get " + update(), "apt-get [DEBIAN_FRONTEND=] " + update(),
              "sudo -n apt-get " + install(), "apt-get [DEBIAN_FRONTEND=] " + install()]),
        ]
        for name, uid, sudo, expected in cases:
            with self.subTest(name):
                run, calls = self.run_script(uid=uid, sudo=sudo)
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertEqual(calls, expected)
                # One line per step, and none of apt-get's own.
                self.assertEqual(run.stdout, "Updating the package lists...\nInstalling libargon2-dev ninja-build...\n"
                                             "Installed: libargon2-dev ninja-build\n")
                self.assertEqual(run.stderr, "")

    def test_a_failing_step_shows_what_apt_get_said(self):
        # An update that cannot download (no network, say) stops there with apt-get's reason, rather than
        # leaving the install to say only that it cannot find the packages.
        for step, ran, reason in (("update", 1, "W: Failed to fetch http://deb.debian.org/debian/dists/bookworm/"
                                                "InRelease  Temporary failure resolving"),
                                  ("install", 2, "E: Unable to locate package")):
            with self.subTest(step):
                run, calls = self.run_script(uid=0, extra_env={"STUB_APT_FAILS": step})
                self.assertNotEqual(run.returncode, 0)
                self.assertEqual(len(calls), ran)
                self.assertIn(f"Reading package lists... (apt-get {step})\n{reason}", run.stderr)
                self.assertIn("apt-get failed (its output is above).", run.stderr)
                self.assertNotIn("Reading package lists", run.stdout)

    def test_an_ordinary_user_without_a_way_to_root_gets_one_line_for_both_commands(self):
        # The install itself is tried through sudo before giving up; sudo's answer to -v then says why it refused.
        tried = ["sudo -n true", "sudo -n apt-get " + update(), "sudo -n -v"]
        cases = [
            (None, "sudo is not installed", []),
            ("refused", "you may not use sudo", tried),
            ("asks", "sudo refused apt-get without a password, and cannot ask for one without a terminal", tried),
            ("other", "sudo does not allow you to run apt-get", tried),
        ]
        for sudo, reason, expected in cases:
            with self.subTest(sudo or "no sudo"):
                # In a language of the user's own, which sudo speaks unless told otherwise.
                run, calls = self.run_script(uid=1000, sudo=sudo, extra_env={"LANG": "fr_FR.UTF-8"})
                self.assertNotEqual(run.returncode, 0)
                self.assertIn(f"Installing them needs root, and {reason}.", run.stderr)
                self.assertIn("\n" + ROOT_LINE, run.stderr)
                self.assertEqual(calls, expected)

    def test_at_a_terminal_sudo_may_ask_for_the_password(self):
        cases = [
            ("asks", 0, ["sudo -n true", "sudo -v", "sudo -n true", SUDO + update()]),
            ("refused", 1, ["sudo -n true", "sudo -v"]),
        ]
        for sudo, status, first_calls in cases:
            with self.subTest(sudo):
                terminal, other_end = os.openpty()
                try:
                    run, calls = self.run_script(uid=1000, sudo=sudo, stdin=other_end)
                finally:
                    os.close(terminal)
                    os.close(other_end)
                self.assertEqual(run.returncode, status, run.stderr)
                self.assertEqual(calls[:len(first_calls)], first_calls)
                if status:
                    self.assertIn("sudo did not allow it", run.stderr)
                    self.assertIn("\n" + ROOT_LINE, run.stderr)
                    self.assertEqual(len(calls), 2)

    def test_waits_for_a_package_manager_that_holds_its_lock(self):
        self.hold_lock(release=True)
        run, calls = self.run_script(uid=0)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertIn(f"Waiting for the package manager to finish (it holds {self.lock}", run.stdout)
        self.assertIn("at most 10 minutes", run.stdout)
        # apt-get's own wait gets what is left of the ten minutes.
        self.assertEqual(calls, ["sleep 5", ROOT + update(595), ROOT + install(595)])

    def test_gives_up_on_a_lock_held_too_long_by_the_clock(self):
        cases = [
            # Each pause takes 2 s longer than asked: the clock, not the count of pauses, ends the wait.
            ("slow pauses", "20", "2", ["sleep 5"] * 3, "20 seconds"),
            # The last pause is cut to what is left.
            ("exact pauses", "12", "0", ["sleep 5", "sleep 5", "sleep 2"], "12 seconds"),
        ]
        self.hold_lock(release=False)
        for name, limit, slow, expected, shown in cases:
            with self.subTest(name):
                run, calls = self.run_script(uid=0, extra_env={"VORLANE_LOCK_WAIT": limit, "STUB_SLOW": slow})
                self.assertNotEqual(run.returncode, 0)
                self.assertIn(f"at most {shown}", run.stdout)
                self.assertIn(f"The package manager still holds {self.lock} after {shown}", run.stderr)
                self.assertEqual(calls, expected)


if __name__ == "__main__":
    unittest.main()
