#!/usr/bin/env bash
# Compiler launcher that holds each layer of src/ to the layers below it.
# The include directories already hide the layers above; this catches what
# they cannot: a path through "..", a link, or the folder of the including
# file. It runs the compiler (through the user's own launcher, if any), then
# reads the dependency file the compiler wrote and fails the compile when any
# header it opened lies in a folder of src/ the layer may not use.
#
#   layer-guard.sh SRC_DIR LAYER "ALLOWED LAYERS" SYSTEM_DIRS -- [LAUNCHER...] COMPILER ARGS...
#
# SYSTEM_DIRS, separated by colons, are the compiler's own header folders.
# Most headers a compile opens lie there, and they are skipped without a
# look, as resolving each one would cost more than the rest of the check.
set -u
src=$1 layer=$2 allowed=$3 system=$4
shift 5
"$@" || exit $?

depfile="" previous=""
for arg in "$@"; do
  [ "$previous" = "-MF" ] && depfile=$arg
  case $arg in -MF?*) depfile=${arg#-MF} ;; esac
  previous=$arg
done
[ -n "$depfile" ] && [ -f "$depfile" ] || exit 0

# The first rule's words after its colon, with line continuations dropped and
# escaped spaces kept inside a path. The launcher runs on every compile, so
# from here on it starts no process but for a header that is itself a link.
mapfile -t lines <"$depfile"
deps=""
for line in "${lines[@]}"; do
  [ -z "$line" ] && break
  deps+=" ${line%\\}"
  [ "$line" = "${line%\\}" ] && break
done
deps=${deps#*: }
deps=${deps//\\ /$'\x01'}
set -f
IFS=$' \t' read -r -a words <<<"$deps"

shopt -s extglob
skip="@(${system//:/|})/*"
start=$PWD
# Resolves every link and ".." in the folder of a path, in this shell, once
# per folder.
declare -A physical
resolve() {
  local dir=${1%/*}
  [ "$dir" = "$1" ] && dir=.
  [ "${dir:0:1}" = / ] || dir=$start/$dir
  if [ -z "${physical[$dir]+set}" ]; then
    if cd -P -- "$dir" 2>/dev/null; then physical[$dir]=$PWD; else physical[$dir]=$dir; fi
  fi
  real=${physical[$dir]}/${1##*/}
}
resolve "$src/."
root=${real%/.}

status=0
for word in "${words[@]}"; do
  # A path that climbs with ".." may leave a system folder it starts in.
  if [ -n "$system" ] && [[ $word == $skip && $word != *..* ]]; then continue; fi
  path=${word//$'\x01'/ }
  if [ -L "$path" ]; then
    real=$(realpath -m -- "$path")
  else
    resolve "$path"
  fi
  case $real in "$root"/*/*) ;; *) continue ;; esac
  used=${real#"$root"/}
  used=${used%%/*}
  [ "$used" = "$layer" ] && continue
  case " $allowed " in *" $used "*) continue ;; esac
  echo "error: the $layer layer may not use $used: it includes ${real#"$root"/}" >&2
  status=1
done
cd -- "$start" || exit 1
if [ $status -ne 0 ]; then
  # Ninja would otherwise take the object as built.
  previous=""
  for arg in "$@"; do
    [ "$previous" = "-o" ] && rm -f -- "$arg"
    previous=$arg
  done
fi
exit $status
