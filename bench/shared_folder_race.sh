#!/usr/bin/env bash
# The attack on a shared folder, run as many times as asked, not timed: a
# member of the group of root's group-writable folder (0775, not sticky)
# swaps root's display folder in it with its own link to another folder of
# root's (renameat2's RENAME_EXCHANGE, in a loop), while root runs plume,
# plumeview --html and plumedat build onto that folder. It counts the runs
# that wrote, those that were refused, and every change in the other
# folder, which must stay 0. Root only: the second user is made by setpriv.
#   shared_folder_race.sh BUILD_DIR [RUNS_PER_PROGRAM]
set -euo pipefail
build=$(realpath "$1")
runs=${2:-2000}
if [ "$(id -u)" -ne 0 ]; then
    echo "shared_folder_race.sh: needs root, to run the racer as a second user" >&2
    exit 77
fi
second=65533
work=$(mktemp -d "${TMPDIR:-/tmp}/plume-race.XXXXXX")
racer=""
cleanup() {
    [ -z "$racer" ] || kill "$racer" 2> /dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
chmod 0755 "$work"
mkdir -m 0755 "$work/group" "$work/group/u" "$work/other" "$work/run"
chown "0:$second" "$work/group"
chmod 0775 "$work/group"
printf "root's own\n" > "$work/other/plume.ans"
cp "$work/other/plume.ans" "$work/other/page.html"
cp "$work/other/plume.ans" "$work/other/PLUME.DAT"
chmod 0600 "$work"/other/*
before=$(cd "$work/other" && ls -la --time-style=+ . && sha256sum ./*)
setpriv --reuid="$second" --regid="$second" --clear-groups ln -s "$work/other" "$work/group/l"
printf 'A thought.\nAnother one.\n' > "$work/run/thoughts.txt"
"$build/plumedat" build "$work/run/thoughts.txt" "$work/run/PLUME.DAT" > /dev/null
printf '%s\r\n%s\r\nNONE\r\n1\r\n' "$work/group/u/plume.ans" "$work/group/u/plume.asc" > "$work/run/PLUME.CFG"
(cd "$work/run" && "$build/plume" < /dev/null > /dev/null)
cp "$work/group/u/plume.ans" "$work/run/shown.ans"  # what plumeview renders
setpriv --reuid="$second" --regid="$second" --clear-groups /usr/bin/python3 -c '
import ctypes, os, sys
libc = ctypes.CDLL(None, use_errno=True)
a, b = sys.argv[1].encode(), sys.argv[2].encode()
while True:
    libc.renameat2(-100, a, -100, b, 2)  # AT_FDCWD, RENAME_EXCHANGE
' "$work/group/u" "$work/group/l" &
racer=$!
race() {  # name, command...
    local name=$1 wrote=0 refused=0 i
    shift
    for ((i = 0; i < runs; i++)); do
        if "$@" > /dev/null 2> "$work/err" && ! grep -q . "$work/err"; then
            wrote=$((wrote + 1))
        else
            refused=$((refused + 1))
        fi
    done
    echo "$name: $runs runs, $wrote wrote, $refused refused or told"
}
race "plume" sh -c "cd '$work/run' && exec '$build/plume' < /dev/null"
race "plumeview --html" "$build/plumeview" --html "$work/group/u/page.html" "$work/run/shown.ans"
race "plumedat build" "$build/plumedat" build "$work/run/thoughts.txt" "$work/group/u/PLUME.DAT"
kill "$racer" 2> /dev/null || true
racer=""
after=$(cd "$work/other" && ls -la --time-style=+ . && sha256sum ./*)
if [ "$before" != "$after" ]; then
    echo "the other folder changed:"
    diff <(echo "$before") <(echo "$after") || true
    exit 1
fi
echo "the other folder: unchanged, no file made there"
