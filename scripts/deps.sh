#!/usr/bin/env bash
# Installs the Debian packages a command needs when any of them is missing:
# as root directly, otherwise through sudo when sudo is there and allowed, and
# otherwise stops with the line to run as root. Waits a bounded time for a
# package manager that holds its locks (automatic upgrades at boot do).
#
#   deps.sh NEEDED... [-- ALSO...]
#
# ALSO are the packages the other set-up command needs: the line printed for
# root names them too, so that one trip to root serves both commands.
#
# VORLANE_LOCK_WAIT (seconds, default 600) and VORLANE_LOCKS (the lock files
# watched) exist for the install step's own tests.
set -euo pipefail
is_missing() {
  ! dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}
missing=() also=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  is_missing "$1" && missing+=("$1")
  shift
done
[ ${#missing[@]} -eq 0 ] && exit 0
[ $# -gt 0 ] && shift
for pkg in "$@"; do
  case " ${missing[*]} ${also[*]} " in *" $pkg "*) continue ;; esac
  is_missing "$pkg" && also+=("$pkg")
done

stop_for_root() {
  local all=${missing[*]}
  [ ${#also[@]} -eq 0 ] || all+=" ${also[*]}"
  {
    echo "These Debian packages are missing: ${missing[*]}"
    echo "Installing them needs root, and $1."
    echo "Run this as root (for example after su -):"
    echo
    echo "    apt-get update && apt-get install -y --no-install-recommends $all"
    echo
    echo "then run this command again."
  } >&2
  exit 1
}

# How apt-get reaches root: "root" as root, "sudo" through a sudo that allows
# any command, "apt-get" through one that allows apt-get alone (which takes no
# environment, so apt-get gets no terminal to ask on instead), "try" for a
# sudo that refused a test command without a password: the install itself
# then asks it once more.
via=root
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    stop_for_root "sudo is not installed"
  elif sudo -n true 2>/dev/null; then
    via=sudo
  elif [ -t 0 ]; then
    # sudo may ask for the password here; it says itself when the user is not allowed.
    echo "Installing ${missing[*]} needs root; asking sudo."
    sudo -v || stop_for_root "sudo did not allow it"
    if sudo -n true 2>/dev/null; then via=sudo; else via=apt-get; fi
  else
    via=try
  fi
fi

lock_wait=${VORLANE_LOCK_WAIT:-600}
poll=5
duration() {
  if [ $(($1 % 60)) -eq 0 ]; then echo "$(($1 / 60)) minutes"; else echo "$1 seconds"; fi
}
read -r -a locks <<<"${VORLANE_LOCKS:-/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock /var/cache/apt/archives/lock}"

# Prints the first lock file another process holds. The kernel lists every held
# lock in /proc/locks as major:minor:inode (hexadecimal device numbers), which
# anyone may read, so no root is needed to ask.
held_lock() {
  local lock dev inode id
  for lock in "${locks[@]}"; do
    read -r dev inode < <(stat -L -c '%d %i' "$lock" 2>/dev/null) || continue
    printf -v id '%02x:%02x:%s' $(((dev >> 8) & 0xfff)) $(((dev & 0xff) | ((dev >> 12) & 0xfff00))) "$inode"
    if grep -q " $id " /proc/locks 2>/dev/null; then
      echo "$lock"
      return 0
    fi
  done
  return 1
}

# Every wait, ours and apt-get's own, ends by one deadline counted on the
# clock from the start of the install.
deadline=$(($(date +%s) + lock_wait))
left() {
  local left=$((deadline - $(date +%s)))
  echo $((left > 0 ? left : 0))
}
announced=""
wait_for_locks() {
  local lock time_left
  while lock=$(held_lock); do
    time_left=$(left)
    if [ "$time_left" -eq 0 ]; then
      echo "The package manager still holds $lock after $(duration "$lock_wait"); try again when it is done." >&2
      exit 1
    fi
    if [ -z "$announced" ]; then
      echo "Waiting for the package manager to finish (it holds $lock; automatic upgrades often run after boot)," \
        "at most $(duration "$time_left")..."
      announced=yes
    fi
    sleep $((time_left < poll ? time_left : poll))
  done
}

# Why sudo refused apt-get without a terminal. Its exit status is 1 whether
# it would ask for a password or does not know the user at all, and sudo -l
# asks for the password before it lists anything; sudo -v without a password
# tells them apart, in its own words (untranslated under LC_ALL=C), and
# succeeds when every rule of the user needs no password.
sudo_refusal() {
  local said
  if said=$(LC_ALL=C sudo -n -v 2>&1); then
    echo "sudo does not allow you to run apt-get"
  elif [[ $said == *"may not run sudo"* ]]; then
    echo "you may not use sudo"
  else
    echo "sudo refused apt-get without a password, and cannot ask for one without a terminal"
  fi
}

# One line per step; apt-get's own output only when the step fails. The
# non-interactive frontend goes through sudo as an argument of env, since
# sudo drops it from the environment. apt-get's own lock timeout covers a
# package manager that starts between the check and the step.
output=$(mktemp)
trap 'rm -f "$output"' EXIT
step() {
  local title=$1 status=0
  shift
  echo "$title"
  wait_for_locks
  local apt=(apt-get -o DPkg::Lock::Timeout="$(left)" "$@")
  case $via in
    root) env DEBIAN_FRONTEND=noninteractive "${apt[@]}" ;;
    sudo) sudo env DEBIAN_FRONTEND=noninteractive "${apt[@]}" ;;
    apt-get | try) sudo -n "${apt[@]}" </dev/null ;;
  esac >"$output" 2>&1 || status=$?
  [ $status -eq 0 ] && return 0
  # sudo ends with 1 when it refuses; apt-get's own failures end with 100.
  if [ "$via" = try ] && [ $status -eq 1 ]; then
    stop_for_root "$(sudo_refusal)"
  fi
  cat "$output" >&2
  echo "apt-get failed (its output is above)." >&2
  exit 1
}

# An update whose downloads fail still ends with 0 unless told otherwise, and
# the install would then only say that it cannot find the packages.
step "Updating the package lists..." update --error-on=any
via=${via/try/apt-get}
step "Installing ${missing[*]}..." install -y --no-install-recommends "${missing[@]}"
echo "Installed: ${missing[*]}"
