#!/usr/bin/env bash
# plume on a real terminal: an 80x25 tmux pane, read back with capture-pane.
#   tmux_plume_test.sh PLUME_BINARY EXAMPLE_DIR
set -euo pipefail
plume=$(realpath "$1")
examples=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/plume-tmux.XXXXXX")
. "$(dirname "$0")/tmux_lib.sh"
trap 'end_server; rm -rf "$work"' EXIT

cp "$examples/PLUME.CFG" "$examples/PLUME.DAT" "$work/"
new_server "cd '$work' && '$plume'; echo \"EXIT=\$?\"; sleep 60"
check "run ends" wait_for "EXIT=0" 10
check "banner title on row 2" row_has 2 "[ Plumewhistler v2.20 (c) 2026 Plumewhistler Team  ]"
check "status line on row 4" row_has 4 "│  Reading PLUME.CFG       "
check "status line on row 6" row_has 6 "│  Creating Displays    "
check "package line on row 7" row_has 7 "│  Adding PCboard Features!   "
check "frame bottom on row 9" grep -qE "^  └─{64}┘" <<< "$(row 9)"
check "the shell goes on at row 23" row_has 23 "EXIT=0"
check "cursor visible" test "$(tmux_ display -p -t 0 '#{cursor_flag}')" = 1
check "both files written" test -s "$work/plume.ans" -a -s "$work/plume.asc"

# Stopped by a signal during its waits, plume gives the cursor back and
# dies of that signal. (The signal goes to plume alone: Ctrl-C would stop
# the pane's shell as well.)
for signal in INT TERM HUP; do
    new_server "cd '$work' && sh -c 'echo \$\$ > pid; exec \"$plume\"'; echo \"EXIT=\$?\"; sleep 60"
    wait_for "Reading PLUME.CFG" 5 || true
    kill "-$signal" "$(cat "$work/pid")"
    number=$(kill -l "$signal")
    check "SIG$signal ends the run with that signal" wait_for "EXIT=$((128 + number))" 5
    check "cursor visible after SIG$signal" test "$(tmux_ display -p -t 0 '#{cursor_flag}')" = 1
done
finish
