#!/usr/bin/env bash
# plumecfg on a real terminal: tmux panes driven with send-keys and read
# back with capture-pane, then plume run on what it saved.
#   tmux_plumecfg_test.sh PLUMECFG_BINARY PLUME_BINARY EXAMPLE_DIR
set -euo pipefail
plumecfg=$(realpath "$1")
plume=$(realpath "$2")
examples=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/plumecfg-tmux.XXXXXX")
. "$(dirname "$0")/tmux_lib.sh"
trap 'end_server; rm -rf "$work"' EXIT
esc=$'\e'

run_in() {  # folder: plumecfg there (its PID in $work/pid), then the exit code
    new_server "cd '$1' && echo 'shell line before'; sh -c 'echo \$\$ > \"$work/pid\"; exec \"$plumecfg\"'; echo \"EXIT=\$?\"; sleep 60"
    wait_for "Esc=Exit" 5
}

# Start-up, the menu, the about box, and the shell given back.
mkdir "$work/menu"
cp "$examples/PLUME.CFG" "$work/menu/"
check "start-up screen shown" run_in "$work/menu"
check "title panel" grep -qF "│ Plumewhistler Setup v2.20" <<< "$(row 2)"
check "backdrop" grep -qE "^░{79}$" <<< "$(row 6)"
check "main menu title" grep -qF "╒═╡ Plumewhistler ╞═══╕" <<< "$(row 10)"
check "items" grep -qF "│ Edit Configuration  │" <<< "$(row 12)"
check "status line" grep -qF "Esc=Exit Edit the configuration for Plumewhistler" <<< "$(row 25)"
check "item 1 highlighted on blue" grep -qE "${esc}\[[0-9;]*44m[^ ]*Edit Configuration" <<< "$(screen_colors | sed -n 12p)"
keys Down
check "Down selects item 2" grep -qF "Esc=Exit Show the version" <<< "$(row 25)"
check "item 2 highlighted on blue" grep -qE "${esc}\[[0-9;]*44m[^ ]*About Plumewhistler" <<< "$(screen_colors | sed -n 13p)"
keys Up
check "Up selects item 1 again" grep -qF "Esc=Exit Edit the configuration" <<< "$(row 25)"
keys Down Enter
check "about box" wait_for "╡ About Plumewhistler ╞" 2
check "about box asks for a key" grep -qF "Press any key to continue..." <<< "$(row 25)"
keys F5
check "a function key closes the about box" grep -qF "Esc=Exit Show the version" <<< "$(row 25)"
keys Escape
check "Esc ends with exit code 0" wait_for "EXIT=0" 3
check "the shell's screen comes back" grep -qF "shell line before" <<< "$(row 1)"
check "cursor visible again" test "$(tmux_ display -p -t 0 '#{cursor_flag}')" = 1

# Keys a real terminal sends that the PC keyboard had no Esc for: Alt with
# a key and keypad keys never end the program, and a Down whose bytes come
# 50 ms apart is still one Down.
run_in "$work/menu" > /dev/null
for alt in M-x M-a M-1 M-Enter C-M-a; do
    keys "$alt"
    check "$alt: still running on item 1" grep -qF "Esc=Exit Edit the configuration" <<< "$(row 25)"
done
keys -H 1b 4f 71  # keypad 1 in application mode
keys KP1
check "keypad 1: still running on item 1" grep -qF "Esc=Exit Edit the configuration" <<< "$(row 25)"
tmux_ send-keys -t 0 -H 1b
sleep 0.05
keys -l '[B'
check "a Down split over 50 ms selects item 2" grep -qF "Esc=Exit Show the version" <<< "$(row 25)"
keys -H 1b 4f 4d  # keypad Enter in application mode
check "keypad Enter opens the about box" wait_for "Press any key to continue..." 2
keys KPEnter
check "keypad Enter closes it" grep -qF "Esc=Exit Show the version" <<< "$(row 25)"
keys Escape
check "Esc alone still ends the program" wait_for "EXIT=0" 3

# The cursor shapes of insert and overwrite reach the terminal while the
# program runs, in order with the screen, on a terminal type whose terminfo
# can set them; the terminal's own shape comes back at the end.
terminfo="$work/terminfo"
mkdir -p "$terminfo"
printf 'xterm-shapes|xterm with cursor shapes,\n\tSs=\\E[%%p1%%d q, Se=\\E[0 q, use=xterm-256color,\n' > "$work/shapes.src"
tic -x -o "$terminfo" "$work/shapes.src"
new_server "cd '$work/menu' && TERMINFO='$terminfo' TERM=xterm-shapes '$plumecfg'; echo \"EXIT=\$?\"; sleep 60"
wait_for "Esc=Exit" 5
tmux_ pipe-pane -o -t 0 "cat >> '$work/raw'"
keys Enter
keys Enter
keys IC
keys Escape
keys Escape
keys Escape
check "shapes: ended" wait_for "EXIT=0" 3
sleep 0.2
offset() { grep -obaF -- "$1" "$work/raw" | head -n 1 | cut -d: -f1; }
leave=$(offset $'\e[?1049l')
insert=$(offset $'\e[2 q')
overwrite=$(offset $'\e[4 q')
reset=$(offset $'\e[0 q')
check "shapes: the insert shape before the screen is left" test -n "$insert" -a -n "$leave" -a "${insert:-0}" -lt "${leave:-0}"
check "shapes: the overwrite shape after Ins, before the screen is left" test -n "$overwrite" -a "${overwrite:-0}" -gt "${insert:-0}" -a "${overwrite:-0}" -lt "${leave:-0}"
check "shapes: the terminal's own shape at the end" test -n "$reset" -a "${reset:-0}" -lt "${leave:-0}"

# Stopped by a signal (a crash one too), the terminal comes back as it
# was and the shell learns the real cause.
for signal in TERM HUP SEGV; do
    run_in "$work/menu" > /dev/null
    keys Down
    kill "-$signal" "$(cat "$work/pid")"
    number=$(kill -l "$signal")
    check "SIG$signal: ends with that signal" wait_for "EXIT=$((128 + number))" 3
    check "SIG$signal: the shell's screen comes back" grep -qF "shell line before" <<< "$(row 1)"
    check "SIG$signal: cursor visible" test "$(tmux_ display -p -t 0 '#{cursor_flag}')" = 1
done

# Made smaller while running: a notice; larger again: the screen again.
run_in "$work/menu" > /dev/null
tmux_ resize-window -t 0 -x 70 -y 20 2>/dev/null || tmux_ resize-pane -t 0 -x 70 -y 20
sleep 0.3
check "too small while running: a notice" grep -qF "plumecfg needs 80x25" <<< "$(row 1)"
tmux_ resize-window -t 0 -x 80 -y 25 2>/dev/null || tmux_ resize-pane -t 0 -x 80 -y 25
sleep 0.3
check "large enough again: the menu again" grep -qF "│ Edit Configuration  │" <<< "$(row 12)"
keys Escape
check "and it still ends normally" wait_for "EXIT=0" 3

# Too small a terminal: a message, exit code 1, nothing else.
WIDTH=80 HEIGHT=24 new_server "cd '$work/menu' && '$plumecfg'; echo \"EXIT=\$?\"; sleep 60"
check "80x24 is refused" wait_for "EXIT=1" 3
check "the refusal says what it needs and found" grep -qxF "plumecfg: needs a terminal of 80x25, this one is 80x24" <<< "$(row 1)"

# No terminal at all: a message on standard error and exit code 1.
status=0
TERM=xterm "$plumecfg" < /dev/null > "$work/out" 2> "$work/err" || status=$?
check "no terminal: exit code 1" test "$status" -eq 1
check "no terminal: one line on standard error" test "$(cat "$work/err")" = "plumecfg: needs a terminal; standard input and output are not one"
check "no terminal: nothing on standard output" test ! -s "$work/out"
status=0
new_server "cd '$work/menu' && TERM=no-such-terminal '$plumecfg'; echo \"EXIT=\$?\"; sleep 60"
check "unknown TERM: exit code 1" wait_for "EXIT=1" 3
check "unknown TERM: says so" grep -qxF "plumecfg: unknown terminal type 'no-such-terminal'" <<< "$(row 1)"
new_server "cd '$work/menu' && TERM=dumb '$plumecfg'; echo \"EXIT=\$?\"; sleep 60"
check "TERM=dumb: exit code 1" wait_for "EXIT=1" 3
check "TERM=dumb: says why" grep -qxF "plumecfg: the terminal type 'dumb' cannot place the cursor" <<< "$(row 1)"

# The road of one change: pick PCboard, save, and plume uses it.
mkdir "$work/road"
printf 'plume.ans\r\nplume.asc\r\nNONE\r\n1\r\n' > "$work/road/PLUME.CFG"
cp "$examples/PLUME.DAT" "$work/road/"
run_in "$work/road" > /dev/null
keys Enter
keys Down Down Enter
check "BBS pick list" wait_for "╡ BBS ╞" 2
keys Down Down Enter
check "PCboard shown" grep -qF "BBS Type            : PCboard" <<< "$(row 15)"
keys Escape
check "save question" wait_for "Save Changes? Yes" 2
keys y
keys Escape
check "ended after saving" wait_for "EXIT=0" 3
check "PLUME.CFG holds four CR LF lines" test "$(od -An -c "$work/road/PLUME.CFG" | tr -s ' ' | tr -d '\n')" = " p l u m e . a n s \r \n p l u m e . a s c \r \n P C B \r \n 1 \r \n"
new_server "cd '$work/road' && '$plume'; echo \"EXIT=\$?\"; sleep 60"
check "plume runs on it" wait_for "EXIT=0" 10
check "plume shows the package line" grep -qF "│  Adding PCboard Features!" <<< "$(row 7)"
check "ANSI display starts with the PCBoard code" test "$(sed -n 2p "$work/road/plume.ans")" = $'@CLS@\r'
check "ANSI display ends with the PCBoard code" test "$(tail -n 1 "$work/road/plume.ans")" = $'@PAUSE@\r'
check "ASCII display too" test "$(head -n 1 "$work/road/plume.asc")" = $'@CLS@\r'

# A display file name typed in lower case: stored upper-cased, and plume
# still finds the folder.
mkdir -p "$work/typed/displays"
printf '\r\nplume.asc\r\nNONE\r\n2\r\n' > "$work/typed/PLUME.CFG"
cp "$examples/PLUME.DAT" "$work/typed/"
run_in "$work/typed" > /dev/null
keys Enter
keys Enter
keys -l "displays/today.ans"
keys Enter
check "typed name shown upper-cased" grep -qF "ANSI Filename       : DISPLAYS/TODAY.ANS" <<< "$(row 13)"
keys Escape
keys y
keys Escape
check "ended after saving the name" wait_for "EXIT=0" 3
check "the name saved as shown" test "$(head -n 1 "$work/typed/PLUME.CFG")" = $'DISPLAYS/TODAY.ANS\r'
(cd "$work/typed" && setsid "$plume" < /dev/null > /dev/null 2>&1)
check "plume wrote the display into the folder" test -s "$work/typed/displays/TODAY.ANS"

finish
