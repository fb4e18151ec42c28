#!/usr/bin/env bash
# Runs plume on the bundled example in a fresh scratch folder, then shows
# the ANSI display it wrote and where both display files are.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/plume-demo.XXXXXX")
cp "$build/examples/PLUME.CFG" "$build/examples/PLUME.DAT" "$scratch/"
cd "$scratch"

"$build/plume"
sleep 1

# The display files are code page 437; show them the way a caller's
# terminal would, in this terminal's UTF-8.
show() {
    if iconv -f CP437 -t UTF-8 "$1" 2>/dev/null; then :; else cat "$1"; fi
}
show plume.ans
printf '\n'
printf 'ANSI display file:  %s\n' "$scratch/plume.ans"
printf 'ASCII display file: %s\n' "$scratch/plume.asc"
printf 'See the ASCII one:  iconv -f CP437 -t UTF-8 %s\n' "$scratch/plume.asc"
