#!/usr/bin/env bash
# Runs plume on the bundled example in a fresh scratch folder, then shows
# the ANSI display it wrote, as a caller sees it, and where both display
# files are.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
# The programs as a command typed here reaches them: build/plumeview, not
# a plumeview that is installed nowhere yet.
shown_build=$(realpath --relative-to="$PWD" "$build")
scratch=$(mktemp -d "${TMPDIR:-/tmp}/plume-demo.XXXXXX")
cp "$build/examples/PLUME.CFG" "$build/examples/PLUME.DAT" "$scratch/"
cd "$scratch"

"$build/plume"
sleep 1
clear 2> /dev/null || printf '\033[H\033[2J'
"$build/plumeview" plume.ans
printf 'ANSI display file:  %s\n' "$scratch/plume.ans"
printf 'ASCII display file: %s\n' "$scratch/plume.asc"
printf 'See either one:     %s\n' "$shown_build/plumeview $scratch/plume.asc"
