#!/usr/bin/env bash
# Compiler launcher that holds each layer of src/ to the layers below it.
# The include directories already hide the layers above; this catches what
# they cannot: a path through "..", a link, or the folder of the including
# file. It runs the compiler, then reads the dependency file the compiler
# wrote and fails the compile when any header it opened lies in a folder of
# src/ the layer may not use.
#
#   layer-guard.sh SRC_DIR LAYER "ALLOWED LAYERS" -- COMPILER ARGS...
set -u
src=$1 layer=$2 allowed=$3
shift 4
"$@" || exit $?

depfile="" previous=""
for arg in "$@"; do
  [ "$previous" = "-MF" ] && depfile=$arg
  case $arg in -MF?*) depfile=${arg#-MF} ;; esac
  previous=$arg
done
[ -n "$depfile" ] && [ -f "$depfile" ] || exit 0

# The file's words after the first colon, with escaped spaces kept inside
# a path and line continuations dropped.
mapfile -t paths < <(sed -e ':a' -e '/\\$/N; s/\\\n/ /; ta' "$depfile" | sed -e 's/^[^:]*://' -e 's/\\ /\x01/g' |
  tr -s ' \t' '\n\n' | sed -e '/^$/d' -e 's/\x01/ /g')
[ ${#paths[@]} -gt 0 ] || exit 0

root=$(realpath -m -- "$src")
status=0
while IFS= read -r real; do
  case $real in "$root"/*/*) ;; *) continue ;; esac
  used=${real#"$root"/}
  used=${used%%/*}
  [ "$used" = "$layer" ] && continue
  case " $allowed " in *" $used "*) continue ;; esac
  echo "error: the $layer layer may not use $used: it includes ${real#"$root"/}" >&2
  status=1
done < <(realpath -m -- "${paths[@]}")
if [ $status -ne 0 ]; then
  # Ninja would otherwise take the object as built.
  previous=""
  for arg in "$@"; do
    [ "$previous" = "-o" ] && rm -f -- "$arg"
    previous=$arg
  done
fi
exit $status
