#!/usr/bin/env bash
# Installs the Debian packages named as arguments when any of them is missing:
# as root directly, otherwise through sudo when sudo is there and allowed, and
# otherwise stops with the line to run as root. Waits a bounded time for a
# package manager that holds its locks (automatic upgrades at boot do).
#
# VORLANE_LOCK_WAIT (seconds, default 600) and VORLANE_LOCKS (the lock files
# watched) exist for the install step's own tests.
set -euo pipefail
missing=()
for pkg in "$@"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0

install_line="apt-get update && apt-get install -y --no-install-recommends ${missing[*]}"
stop_for_root() {
  {
    echo "These Debian packages are missing: ${missing[*]}"
    echo "Installing them needs root, and $1."
    echo "Run this as root (for example after su -):"
    echo
    echo "    $install_line"
    echo
    echo "then run this command again."
  } >&2
  exit 1
}

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    stop_for_root "sudo is not installed"
  elif sudo -n true 2>/dev/null; then
    as_root=(sudo)
  elif [ -t 0 ]; then
    # sudo may ask for the password here; it says itself when the user is not allowed.
    echo "Installing ${missing[*]} needs root; asking sudo."
    sudo -v || stop_for_root "sudo did not allow it"
    as_root=(sudo)
  else
    stop_for_root "sudo cannot ask for a password without a terminal"
  fi
fi

lock_wait=${VORLANE_LOCK_WAIT:-600}
poll=5
if [ $((lock_wait % 60)) -eq 0 ]; then limit="$((lock_wait / 60)) minutes"; else limit="$lock_wait seconds"; fi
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

# Waits while a lock is held, at most lock_wait seconds in all.
waited=0
wait_for_locks() {
  local lock announced=""
  while lock=$(held_lock); do
    if [ "$waited" -ge "$lock_wait" ]; then
      echo "The package manager still holds $lock after $limit; try again when it is done." >&2
      exit 1
    fi
    if [ -z "$announced" ]; then
      echo "Waiting for the package manager to finish (it holds $lock; automatic upgrades often run after boot)," \
        "at most $limit..."
      announced=yes
    fi
    sleep "$poll"
    waited=$((waited + poll))
  done
}

# The non-interactive frontend goes through sudo, which would drop it from the
# environment. apt-get's own lock timeout covers a package manager that starts
# between the check and the install.
apt_get() {
  wait_for_locks
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout="$lock_wait" "$@"
}

echo "Installing: ${missing[*]}"
apt_get update -qq
apt_get install -y -qq --no-install-recommends "${missing[@]}"
