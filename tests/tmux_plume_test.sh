#!/usr/bin/env bash
# plume on a real terminal: an 80x25 tmux pane, read back with capture-pane.
#   tmux_plume_test.sh PLUME_BINARY EXAMPLE_DIR
set -euo pipefail
plume=$(realpath "$1")
examples=$2
socket="plume-test-$$"
work=$(mktemp -d "${TMPDIR:-/tmp}/plume-tmux.XXXXXX")
tmux_() { tmux -L "$socket" -f /dev/null "$@"; }
cleanup() { tmux_ kill-server 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
failures=0
passes=0
check() {  # description, command...
    local what=$1
    shift
    if "$@"; then echo "ok: $what"; passes=$((passes + 1)); else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
row() { tmux_ capture-pane -p -t 0 | sed -n "$1p"; }
wait_for() {  # text, seconds
    for ((i = 0; i < $2 * 10; i++)); do
        tmux_ capture-pane -p -t 0 | grep -qF -- "$1" && return 0
        sleep 0.1
    done
    return 1
}

cp "$examples/PLUME.CFG" "$examples/PLUME.DAT" "$work/"
export LANG=C.UTF-8
tmux_ new-session -d -x 80 -y 25 "cd '$work' && '$plume'; echo \"EXIT=\$?\"; sleep 60"
check "run ends" wait_for "EXIT=0" 10
check "banner title on row 2" grep -qF "[ Plumewhistler v2.20 (c) 2026 Plumewhistler Team  ]" <<< "$(row 2)"
check "status line on row 4" grep -qF "│  Reading PLUME.CFG       " <<< "$(row 4)"
check "status line on row 6" grep -qF "│  Creating Displays    " <<< "$(row 6)"
check "package line on row 7" grep -qF "│  Adding PCboard Features!   " <<< "$(row 7)"
check "frame bottom on row 9" grep -qE "^  └─{64}┘" <<< "$(row 9)"
check "the shell goes on at row 23" grep -qF "EXIT=0" <<< "$(row 23)"
check "cursor visible" test "$(tmux_ display -p -t 0 '#{cursor_flag}')" = 1
check "both files written" test -s "$work/plume.ans" -a -s "$work/plume.asc"
tmux_ kill-server
socket="$socket-interrupted"

# Stopped by a signal during its waits, plume gives the cursor back and
# dies of that signal. (The signal goes to plume alone: Ctrl-C would stop
# the pane's shell as well.)
for signal in INT TERM HUP; do
    socket="$socket-$signal"
    tmux_ new-session -d -x 80 -y 25 "cd '$work' && '$plume'; echo \"EXIT=\$?\"; sleep 60"
    wait_for "Reading PLUME.CFG" 5 || true
    pkill "-$signal" -P "$(tmux_ display -p -t 0 '#{pane_pid}')" -x plume
    number=$(kill -l "$signal")
    check "SIG$signal ends the run with that signal" wait_for "EXIT=$((128 + number))" 5
    check "cursor visible after SIG$signal" test "$(tmux_ display -p -t 0 '#{cursor_flag}')" = 1
    tmux_ kill-server
done

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
