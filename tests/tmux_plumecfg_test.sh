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

# True once the process PID has ended, within STEPS of 50 ms; one that has
# not is killed, so that it never outlives the test.
ends_within() {  # pid, steps
    local i
    for ((i = 0; i < $2; i++)); do
        kill -0 "$1" 2> /dev/null || return 0
        sleep 0.05
    done
    kill -KILL "$1" 2> /dev/null || true
    return 1
}

run_in() {  # folder: plumecfg there (its PID in $work/pid), then the exit code
    new_server "cd '$1' && echo 'shell line before'; sh -c 'echo \$\$ > \"$work/pid\"; exec \"$plumecfg\"'; echo \"EXIT=\$?\"; sleep 60"
    wait_for "Esc=Exit" 5
}

# Start-up, the menu, the about box, and the shell given back.
mkdir "$work/menu"
cp "$examples/PLUME.CFG" "$work/menu/"
check "start-up screen shown" run_in "$work/menu"
check "title panel" row_has 2 "│ Plumewhistler Setup v2.20"
check "backdrop" grep -qE "^░{79}$" <<< "$(row 6)"
check "main menu title" row_has 10 "╒═╡ Plumewhistler ╞═══╕"
check "items" row_has 12 "│ Edit Configuration  │"
check "status line" row_has 25 "Esc=Exit Edit the configuration for Plumewhistler"
check "item 1 highlighted on blue" grep -qE "${esc}\[[0-9;]*44m[^ ]*Edit Configuration" <<< "$(screen_colors | sed -n 12p)"
keys Down
check "Down selects item 2" row_has 25 "Esc=Exit Show the version"
check "item 2 highlighted on blue" grep -qE "${esc}\[[0-9;]*44m[^ ]*About Plumewhistler" <<< "$(screen_colors | sed -n 13p)"
keys Up
check "Up selects item 1 again" row_has 25 "Esc=Exit Edit the configuration"
keys Down Enter
check "about box" wait_for "╡ About Plumewhistler ╞" 5
check "about box asks for a key" row_has 25 "Press any key to continue..."
keys F5
check "a function key closes the about box" row_has 25 "Esc=Exit Show the version"
keys Escape
check "Esc ends with exit code 0" wait_for "EXIT=0" 5
check "the shell's screen comes back" row_has 1 "shell line before"
check "cursor visible again" test "$(tmux_ display -p -t 0 '#{cursor_flag}')" = 1

# Every terminal type draws the same screen, through its own terminfo
# strings (tmux obeys them all): colours or attributes alone, padding
# (vt100's $<2>) never shown as text, and an update after a key in place.
reference=""
declare -A colors_of  # each type's colours, as tmux shows them
for type in default xterm-256color xterm xterm-mono vt100 vt220 linux screen rxvt-unicode putty ansi; do
    if [ "$type" = default ]; then
        new_server "cd '$work/menu' && '$plumecfg'; sleep 60"
    else
        new_server "cd '$work/menu' && TERM=$type '$plumecfg'; sleep 60"
    fi
    wait_for "Esc=Exit" 5 || true
    keys Down
    keys Up
    if [ "$type" = default ]; then
        reference=$(screen_text)
        continue
    fi
    colors_of[$type]=$(screen_colors)
    check "TERM=$type: the same screen" test "$(screen_text)" = "$reference"
    if [ "$type" = vt100 ]; then
        # It cannot hide the cursor: parked at the end of the last row.
        keys Down
        check "TERM=vt100: the cursor parked after a Down" test "$(tmux_ display -p -t 0 '#{cursor_x},#{cursor_y}')" = "79,24"
        keys Up
    fi
    if [ "$type" = vt100 ]; then
        check "TERM=vt100: the chosen item in reverse" grep -qE "${esc}\[[0-9;]*7m[^ ]*Edit Configuration" <<< "$(screen_colors | sed -n 12p)"
    fi
done

# Inside GNU screen under an entry that claims more than screen has (rep
# and bce under xterm-256color's, bce under linux's, with screen's default
# defbce off): the rows torn by a rep (the title box, row 2) and coloured
# by an erase (the box's blanks, row 3; the menu, row 11) are whole.
folder_is_empty() { [ -z "$(ls -A "$1")" ]; }
if command -v screen > /dev/null; then
    mkdir -m 700 "$work/screens"
    # autodetach off: the tmux server's end hangs screen up, and a session
    # that detached instead would live on, plumecfg in it.
    printf 'startup_message off\nvbell off\nautodetach off\n' > "$work/screenrc"
    for type in xterm-256color linux; do
        new_server "cd '$work/menu' && SCREENDIR='$work/screens' screen -c '$work/screenrc' sh -c 'TERM=$type exec \"$plumecfg\"'; sleep 60"
        wait_for "Esc=Exit" 5 || true
        keys Down
        keys Up
        for number in 2 3 11; do
            check "TERM=$type inside screen: row $number" \
                test "$(screen_text | sed -n "${number}p")" = "$(sed -n "${number}p" <<< "$reference")"
            check "TERM=$type inside screen: row $number's colours as without screen" \
                test "$(screen_colors | sed -n "${number}p")" = "$(sed -n "${number}p" <<< "${colors_of[$type]}")"
        done
        # Esc ends plumecfg, and screen with its only window. The session is
        # looked for before the server goes: a hangup meanwhile makes
        # screen detach as a user, whatever autodetach says, and a session
        # left so is ended here, plumecfg with it, not left running.
        keys Escape
        check "TERM=$type inside screen: no session is left behind" within 5 folder_is_empty "$work/screens"
        for session in "$work/screens"/*; do
            [ -e "$session" ] && SCREENDIR="$work/screens" screen -S "${session##*/}" -X quit
        done
        end_server
    done
else
    echo "skipped: GNU screen is not installed"
fi

# One Down sends what changes and no more: the two items and the status
# line in xterm-256color's strings, and nothing after the last glyph.
new_server "cd '$work/menu' && TERM=xterm-256color '$plumecfg'; sleep 60"
wait_for "Esc=Exit" 5 || true
tmux_ pipe-pane -t 0 -O "cat > '$work/down.raw'"
keys Down
wait_for "Esc=Exit Show the version" 5 || true
tmux_ pipe-pane -t 0
sleep 0.2
check "one Down: at most 140 bytes" test "$(wc -c < "$work/down.raw")" -le 140
check "one Down: the status text is the last thing sent" test "$(tail -c 23 "$work/down.raw")" = "makers of Plumewhistler"
# Ten Downs in one write (a key held down, keys together over a slow link)
# are taken before the screen is painted: the bytes of two Downs at most,
# and the screen of ten single Downs.
tmux_ pipe-pane -t 0 -O "cat > '$work/ten.raw'"
tmux_ send-keys -t 0 Down Down Down Down Down Down Down Down Down Down
sleep 1
tmux_ pipe-pane -t 0
ten_batched=$(screen_text)
check "ten Downs at once: at most the bytes of two" test "$(wc -c < "$work/ten.raw")" -le $((2 * $(wc -c < "$work/down.raw")))
for _ in 1 2 3 4 5 6 7 8 9 10; do
    keys Up
done
check "ten single Ups: back where the ten Downs began" row_has 25 "Esc=Exit Show the version"
for _ in 1 2 3 4 5 6 7 8 9 10; do
    keys Down
done
check "ten Downs at once: the screen of ten single ones" test "$ten_batched" = "$(screen_text)"

# Keys a real terminal sends that the PC keyboard had no Esc for: Alt with
# a key and keypad keys never end the program, and a Down whose bytes come
# apart is still one Down. The gap here is a fifth of the decoder's, so that
# a loaded machine cannot stretch it past; the decoder's own tests hold the
# gap's edge.
run_in "$work/menu" > /dev/null
for alt in M-x M-a M-1 M-Enter C-M-a; do
    keys "$alt"
    check "$alt: still running on item 1" row_has 25 "Esc=Exit Edit the configuration"
done
keys -H 1b 4f 71  # keypad 1 in application mode
keys KP1
check "keypad 1: still running on item 1" row_has 25 "Esc=Exit Edit the configuration"
keys_apart 1b 0.02 '[B'
check "a Down split over 20 ms selects item 2" row_has 25 "Esc=Exit Show the version"
keys -H 1b 4f 4d  # keypad Enter in application mode
check "keypad Enter opens the about box" wait_for "Press any key to continue..." 5
keys KPEnter
check "keypad Enter closes it" row_has 25 "Esc=Exit Show the version"
keys Escape
check "Esc alone still ends the program" wait_for "EXIT=0" 5

# Bytes that are no UTF-8 (a Latin-1 é, 0xFF, a lone lead byte, Alt with
# the meta bit), mixed with keys and silences: each is dropped, and the
# keys after it work; an edit is never lost to them.
run_in "$work/menu" > /dev/null
for bytes in e9 ff 80 c3 e1; do
    tmux_ send-keys -t 0 -H $bytes
    sleep 0.15
    keys Down
    check "byte $bytes: Down still works" wait_for "Esc=Exit Show the version" 5
    keys Up
    check "byte $bytes: Up still works" wait_for "Esc=Exit Edit the configuration" 5
done
keys -H c3 1b 5b 42
check "a lone lead byte, then a Down: the Down acts" wait_for "Esc=Exit Show the version" 5
keys Up
check "and Up again" wait_for "Esc=Exit Edit the configuration" 5
keys Enter
check "after the bytes: Enter opens the editor" wait_for "ANSI Filename" 5
keys Enter
keys -l "x"
keys Enter
tmux_ send-keys -t 0 -H e9 ff c3
sleep 0.15
keys Escape
check "an unsaved edit after the bytes: the save question" wait_for "Save Changes?" 5
keys n
keys Escape
check "and the program ends when asked" wait_for "EXIT=0" 5

# Esc pressed twice quickly is Esc twice: out of the editor and out of the
# program; a held Esc (ten, 33 ms apart) goes back level by level.
run_in "$work/menu" > /dev/null
keys Enter
check "Esc Esc: the editor" wait_for "ANSI Filename" 5
tmux_ send-keys -t 0 Escape Escape
check "Esc Esc: both act, the program has ended" wait_for "EXIT=0" 5
run_in "$work/menu" > /dev/null
keys Enter
wait_for "ANSI Filename" 5
for _ in 1 2 3 4 5 6 7 8 9 10; do
    tmux_ send-keys -t 0 Escape
    sleep 0.033
done
check "held Esc: back level by level, and out" wait_for "EXIT=0" 5

# A resize during a timed message acts at once, not when the message ends.
mkdir "$work/nocfg"
run_in "$work/nocfg" > /dev/null
keys Enter
check "timed message shown" wait_for "Unable to read PLUME.CFG" 5
tmux_ resize-window -t 0 -x 70 -y 20 2>/dev/null || tmux_ resize-pane -t 0 -x 70 -y 20
# The message lasts 3 s; a notice only at its end would come too late here.
check "a resize during the message: the notice at once" wait_for "plumecfg needs 80x25" 1
tmux_ resize-window -t 0 -x 80 -y 25 2>/dev/null || tmux_ resize-pane -t 0 -x 80 -y 25
sleep 3
keys Escape
keys Escape
check "after the message: the program still ends" wait_for "EXIT=0" 5

# Terminals that are not UTF-8: Latin-1 (a locale made for the test) and
# plain ASCII (LANG=C). Box drawing through the line-drawing set (tmux
# keeps such a cell as its letter, which capture-pane shows: q is a line,
# x a bar, a the shade), every cell where it belongs, and not one byte
# beyond ASCII sent: no C1 control, no UTF-8 that such a terminal would
# show as two or three cells.
locales="$work/locales"
mkdir -p "$locales"
localedef -i en_US -f ISO-8859-1 "$locales/en_US.ISO-8859-1" 2> /dev/null || true
for lang in en_US.ISO-8859-1 C; do
    check "$lang: the locale is there" test "$lang" = C -o -d "$locales/$lang"
    new_server "cd '$work/menu' && LOCPATH='$locales' LANG=$lang LC_ALL=$lang '$plumecfg'; echo \"EXIT=\$?\"; sleep 60"
    tmux_ pipe-pane -o -t 0 "cat >> '$work/raw-$lang'"
    check "$lang: the menu" wait_for "Esc=Exit" 5
    keys Down
    keys Up
    check "$lang: title panel in place" grep -qE "^x Plumewhistler Setup v2.20 +xa$" <<< "$(row 2)"
    check "$lang: backdrop in place" grep -qE "^a{79}$" <<< "$(row 6)"
    check "$lang: the menu's frame, double lines as single" grep -qE "^a{28}lqu Plumewhistler tqqqka{28}$" <<< "$(row 10)"
    check "$lang: items in place" grep -qE "^a{28}x Edit Configuration  xa{28}$" <<< "$(row 12)"
    keys Escape
    check "$lang: ended" wait_for "EXIT=0" 5
    sleep 0.2
    check "$lang: no byte beyond ASCII sent" test "$(LC_ALL=C tr -d '\000-\177' < "$work/raw-$lang" | wc -c)" -eq 0
done

offset() { grep -obaF -- "$2" "$1" | head -n 1 | cut -d: -f1; }
# The first frame: the cursor stays hidden while it is painted, a terminal
# without bce is not sent a blank screen that the frame then paints over
# (that was 2,000 blanks more, 8,201 bytes on screen against 6,061). Runs
# are written glyph by glyph, never by rep (which a terminal that borrows
# xterm's entry may lack), and blanks in a colour are written, not erased:
# the backdrop's shade in the line-drawing set is 1,840 of the 2,400 bytes
# in the C locale; after a row's last glyph the next row is reached by an
# absolute move (the margin may not be where a pending resize left it).
for limit in xterm-256color:C.UTF-8:5850 xterm-256color:C:2600 screen:C.UTF-8:6500; do
    type=${limit%%:*}
    lang=${limit#*:}
    lang=${lang%:*}
    : > "$work/first.raw"
    new_server "sleep 0.5; cd '$work/menu' && TERM=$type LANG=$lang LC_ALL=$lang '$plumecfg'; sleep 60"
    tmux_ pipe-pane -o -t 0 "cat >> '$work/first.raw'"
    wait_for "Esc=Exit Edit the configuration" 5 || true
    sleep 0.2
    status_at=$(offset "$work/first.raw" "Edit the configuration for Plumewhistler" || true)
    check "$type $lang first frame: painted" test -n "$status_at"
    check "$type $lang first frame: the cursor not shown before it is whole" test -z "$(head -c "${status_at:-0}" "$work/first.raw" | grep -aF $'\e[?25h' || true)"
    check "$type $lang first frame: at most ${limit##*:} bytes" test "${status_at:-99999}" -le "${limit##*:}"
done

# Leaving over a slow link: Esc on the main menu sends the screen given
# back as a clear in the terminal's own colours, not as 2,000 blanks (it
# was about 2,090 bytes), and no more than the version that drew with
# ncurses sent (74 bytes on xterm-256color, with an alternate screen; 47 on
# linux, without one). The screen is blank after it either way.
for limit in xterm-256color:74 linux:47; do
    type=${limit%%:*}
    new_server "cd '$work/menu' && TERM=$type '$plumecfg'; echo EXIT=\$?; sleep 60"
    wait_for "Esc=Exit Edit the configuration" 5 || true
    sleep 0.2
    : > "$work/exit.raw"
    tmux_ pipe-pane -o -t 0 "cat >> '$work/exit.raw'"
    keys Escape
    wait_for "EXIT=0" 5 || true
    left_at=$(offset "$work/exit.raw" "EXIT=" || true)
    check "$type: leaving ends the program" test -n "$left_at"
    check "$type: leaving sends at most ${limit##*:} bytes" test "${left_at:-99999}" -le "${limit##*:}"
    check "$type: no menu left on the screen" test -z "$(screen_text | grep -F "Edit Configuration" || true)"
done

# The cursor shapes: insert mode's block and overwrite mode's underline
# reach the terminal through its Ss, in order with the screen, so that the
# two modes look different; where the cursor stays hidden no shape is sent
# at all, every end after a shape (a signal too) gives the terminal its own
# back (Se), and a terminal without Ss (screen) gets neither.
shapes_session() {  # TERM, raw output file, keys...
    local type=$1 raw=$2
    shift 2
    : > "$raw"
    new_server "cd '$work/menu' && TERM=$type sh -c 'echo \$\$ > \"$work/pid\"; exec \"$plumecfg\"'; echo \"EXIT=\$?\"; sleep 60"
    wait_for "Esc=Exit" 5
    tmux_ pipe-pane -o -t 0 "cat >> '$raw'"
    local key
    for key in "$@"; do
        keys "$key"
    done
}
last_offset() { grep -obaF -- "$2" "$1" | tail -n 1 | cut -d: -f1; }
for type in xterm-256color tmux-256color; do
    shapes_session $type "$work/raw" Enter Enter IC Escape Escape Escape
    check "$type shapes: ended" wait_for "EXIT=0" 5
    sleep 0.2
    own_shape=$(infocmp -1 -x $type | sed -n 's/^\tSe=\\E\(.*\),$/\1/p')
    leave=$(offset "$work/raw" $'\e[?1049l' || true)
    insert=$(offset "$work/raw" $'\e[2 q' || true)
    overwrite=$(offset "$work/raw" $'\e[4 q' || true)
    own=$(last_offset "$work/raw" $'\e'"$own_shape" || true)
    check "$type shapes: the insert block first" test -n "$insert" -a -n "$leave" -a "${insert:-0}" -lt "${leave:-0}"
    check "$type shapes: the overwrite underline after Ins" test -n "$overwrite" -a "${overwrite:-0}" -gt "${insert:-0}"
    check "$type shapes: the terminal's own shape last, before the screen is left" test -n "$own" -a "${own:-0}" -gt "${overwrite:-0}" -a "${own:-0}" -lt "${leave:-0}"
done
shapes_session screen "$work/raw-screen" Enter Enter IC Escape Escape Escape
check "screen shapes: ended" wait_for "EXIT=0" 5
sleep 0.2
check "screen shapes: no shape where the terminal has no Ss" test -z "$(grep -aoE $'\e\\[[0-9]* q' "$work/raw-screen" || true)"
shapes_session xterm-256color "$work/raw-menu" Down Up Down Up Escape
check "shapes: a session in the menus ended" wait_for "EXIT=0" 5
sleep 0.2
check "shapes: the menus, whose cursor is hidden, send no shape" test -z "$(grep -aoE $'\e\\[[0-9]* q' "$work/raw-menu" || true)"
for signal in TERM HUP; do
    shapes_session xterm-256color "$work/raw-signal" Enter Enter IC
    kill "-$signal" "$(cat "$work/pid")"
    check "shapes: SIG$signal in the editor ends the program" wait_for "EXIT=$((128 + $(kill -l $signal)))" 5
    sleep 0.2
    overwrite=$(offset "$work/raw-signal" $'\e[4 q' || true)
    own=$(last_offset "$work/raw-signal" $'\e[2 q' || true)
    check "shapes: SIG$signal gives the terminal its own shape back" test -n "$own" -a -n "$overwrite" -a "${own:-0}" -gt "${overwrite:-0}"
done
# A stop in the editor (dropped here, where no shell could take the job
# back) gives the terminal its own shape while the screen is left.
shapes_session xterm-256color "$work/raw-stop" Enter Enter IC
kill -TSTP "$(cat "$work/pid")"
sleep 0.3
keys Escape Escape Escape
check "shapes: after a stop in the editor the program still ends" wait_for "EXIT=0" 5
sleep 0.2
overwrite=$(offset "$work/raw-stop" $'\e[4 q' || true)
own=$(grep -obaF -- $'\e[2 q' "$work/raw-stop" | cut -d: -f1 | awk -v after="${overwrite:-0}" '$1 > after { print; exit }')
left=$(grep -obaF -- $'\e[?1049l' "$work/raw-stop" | head -n 1 | cut -d: -f1)
check "shapes: a stop gives the terminal its own shape back before it leaves the screen" test -n "$own" -a -n "$overwrite" -a -n "$left" -a "${own:-0}" -lt "${left:-0}"

# Stopped by a signal (a crash one too), the terminal comes back as it
# was and the shell learns the real cause.
for signal in TERM HUP SEGV; do
    run_in "$work/menu" > /dev/null
    keys Down
    kill "-$signal" "$(cat "$work/pid")"
    number=$(kill -l "$signal")
    check "SIG$signal: ends with that signal" wait_for "EXIT=$((128 + number))" 5
    check "SIG$signal: the shell's screen comes back" row_has 1 "shell line before"
    check "SIG$signal: cursor visible" test "$(tmux_ display -p -t 0 '#{cursor_flag}')" = 1
done

# Stopped from outside (SIGTSTP) as a job of an interactive shell: the
# shell's screen and cursor come back while it is stopped; `fg` draws the
# screen again, and the keys work.
mkdir "$work/job"
new_server "cd '$work/job' && PS1='job\$ ' exec bash --norc --noprofile -i"
check "job: the shell" wait_for 'job$' 5
keys -l "echo 'shell line before'; sh -c 'echo \$\$ > pid; exec \"$plumecfg\"'"
keys Enter
check "job: the menu" wait_for "Esc=Exit" 5
keys Down
kill -TSTP "$(cat "$work/job/pid")"
check "SIGTSTP: the shell says the job stopped" wait_for "Stopped" 5
check "SIGTSTP: the shell's screen is back" grep -qF "shell line before" <<< "$(screen_text)"
check "SIGTSTP: cursor visible" test "$(tmux_ display -p -t 0 '#{cursor_flag}')" = 1
keys -l fg
keys Enter
check "fg: the screen again, item 2 still chosen" wait_for "Esc=Exit Show the version" 5
check "fg: the menu in place" row_has 13 "│ About Plumewhistler │"
keys Up
check "fg: keys act" wait_for "Esc=Exit Edit the configuration" 5
keys Escape
keys -l 'echo "FG=$?"'
keys Enter
check "fg: and it ends normally" wait_for "FG=0" 5
# Where no shell could take the job back, the system drops the stop: the
# program goes on, on its screen.
run_in "$work/menu" > /dev/null
kill -TSTP "$(cat "$work/pid")"
sleep 0.3
check "SIGTSTP without job control: the menu stays" row_has 12 "│ Edit Configuration  │"
keys Down
check "SIGTSTP without job control: keys act" wait_for "Esc=Exit Show the version" 5
keys Escape
check "SIGTSTP without job control: it ends normally" wait_for "EXIT=0" 5

# A dropped connection where SIGHUP is ignored (nohup): the terminal's end
# is the read's end, the program ends at once, and an unsaved edit is not
# saved.
mkdir "$work/hangup"
printf 'plume.ans\r\nplume.asc\r\nNONE\r\n1\r\n' > "$work/hangup/PLUME.CFG"
cp "$work/hangup/PLUME.CFG" "$work/hangup.before"
new_server "cd '$work/hangup' && trap '' HUP && sh -c 'echo \$\$ > \"$work/pid\"; exec \"$plumecfg\"'; sleep 60"
wait_for "Esc=Exit" 5 || true
keys Enter
keys Down Down Enter
keys Down Down Enter
check "hang-up: an unsaved edit on screen" wait_for "BBS Type            : PCboard" 5
pid=$(cat "$work/pid")
end_server
check "hang-up: the program has ended within 1 s" ends_within "$pid" 20
check "hang-up: PLUME.CFG untouched" cmp -s "$work/hangup.before" "$work/hangup/PLUME.CFG"

# Made smaller while running: a notice; larger again: the screen again.
run_in "$work/menu" > /dev/null
tmux_ resize-window -t 0 -x 70 -y 20 2>/dev/null || tmux_ resize-pane -t 0 -x 70 -y 20
sleep 0.3
check "too small while running: a notice" row_has 1 "plumecfg needs 80x25"
tmux_ resize-window -t 0 -x 80 -y 25 2>/dev/null || tmux_ resize-pane -t 0 -x 80 -y 25
sleep 0.3
check "large enough again: the menu again" row_has 12 "│ Edit Configuration  │"
keys Escape
check "and it still ends normally" wait_for "EXIT=0" 5

# Made too low while running (wide enough): the notice too; keys pressed
# while it shows are not taken, so the menu comes back as it was.
run_in "$work/menu" > /dev/null
tmux_ resize-window -t 0 -x 80 -y 20 2>/dev/null || tmux_ resize-pane -t 0 -x 80 -y 20
check "too low while running: a notice" row_has 1 "plumecfg needs 80x25"
keys Down
keys Enter
tmux_ resize-window -t 0 -x 80 -y 25 2>/dev/null || tmux_ resize-pane -t 0 -x 80 -y 25
check "high enough again: the menu, its first item still chosen" wait_for "Esc=Exit Edit the configuration" 5
check "high enough again: no key taken during the notice" row_has 12 "│ Edit Configuration  │"
keys Escape
check "and it ends normally" wait_for "EXIT=0" 5

# Flow control and signal keys are keys: Ctrl-S stops no output, Ctrl-C,
# Ctrl-Z and Ctrl-\ send no signal; the program goes on, and ends by Esc.
run_in "$work/menu" > /dev/null
keys C-s
keys Down
check "Ctrl-S: the output goes on" wait_for "Esc=Exit Show the version" 5
keys C-q C-c C-z 'C-\'
keys Up
check "Ctrl-C, Ctrl-Z, Ctrl-\\: no signal, the keys act" wait_for "Esc=Exit Edit the configuration" 5
keys Escape
check "and it ends by Esc" wait_for "EXIT=0" 5

# A hang-up during a timed message (SIGHUP ignored, as under nohup): the
# message ends with the terminal, not 3 s later.
mkdir "$work/hangup-message"
new_server "cd '$work/hangup-message' && trap '' HUP && sh -c 'echo \$\$ > \"$work/pid\"; exec \"$plumecfg\"'; sleep 60"
wait_for "Esc=Exit" 5 || true
keys Enter
check "hang-up in a message: the message shown" wait_for "Unable to read PLUME.CFG" 5
pid=$(cat "$work/pid")
end_server
check "hang-up in a message: ended within 1.5 s" ends_within "$pid" 30

# Too small a terminal: a message, exit code 1, nothing else.
WIDTH=80 HEIGHT=24 new_server "cd '$work/menu' && '$plumecfg'; echo \"EXIT=\$?\"; sleep 60"
check "80x24 is refused" wait_for "EXIT=1" 5
check "the refusal says what it needs and found" grep -qxF "plumecfg: needs a terminal of 80x25, this one is 80x24" <<< "$(row 1)"

# No terminal at all: a message on standard error and exit code 1.
status=0
TERM=xterm "$plumecfg" < /dev/null > "$work/out" 2> "$work/err" || status=$?
check "no terminal: exit code 1" test "$status" -eq 1
check "no terminal: one line on standard error" test "$(cat "$work/err")" = "plumecfg: needs a terminal; standard input and output are not one"
check "no terminal: nothing on standard output" test ! -s "$work/out"
status=0
new_server "cd '$work/menu' && TERM=no-such-terminal '$plumecfg'; echo \"EXIT=\$?\"; sleep 60"
check "unknown TERM: exit code 1" wait_for "EXIT=1" 5
check "unknown TERM: says so" grep -qxF "plumecfg: unknown terminal type 'no-such-terminal'" <<< "$(row 1)"
new_server "cd '$work/menu' && TERM=dumb '$plumecfg'; echo \"EXIT=\$?\"; sleep 60"
check "TERM=dumb: exit code 1" wait_for "EXIT=1" 5
check "TERM=dumb: says why" grep -qxF "plumecfg: the terminal type 'dumb' cannot place the cursor" <<< "$(row 1)"

# The road of one change: pick PCboard, save, and plume uses it.
mkdir "$work/road"
printf 'plume.ans\r\nplume.asc\r\nNONE\r\n1\r\n' > "$work/road/PLUME.CFG"
cp "$examples/PLUME.DAT" "$work/road/"
run_in "$work/road" > /dev/null
keys Enter
keys Down Down Enter
check "BBS pick list" wait_for "╡ BBS ╞" 5
keys Down Down Enter
check "PCboard shown" row_has 15 "BBS Type            : PCboard"
keys Escape
check "save question" wait_for "Save Changes? Yes" 5
keys y
keys Escape
check "ended after saving" wait_for "EXIT=0" 5
check "PLUME.CFG holds four CR LF lines" test "$(od -An -c "$work/road/PLUME.CFG" | tr -s ' ' | tr -d '\n')" = " p l u m e . a n s \r \n p l u m e . a s c \r \n P C B \r \n 1 \r \n"
new_server "cd '$work/road' && '$plume'; echo \"EXIT=\$?\"; sleep 60"
check "plume runs on it" wait_for "EXIT=0" 10
check "plume shows the package line" row_has 7 "│  Adding PCboard Features!"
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
check "typed name shown upper-cased" row_has 13 "ANSI Filename       : DISPLAYS/TODAY.ANS"
keys Escape
keys y
keys Escape
check "ended after saving the name" wait_for "EXIT=0" 5
check "the name saved as shown" test "$(head -n 1 "$work/typed/PLUME.CFG")" = $'DISPLAYS/TODAY.ANS\r'
(cd "$work/typed" && setsid "$plume" < /dev/null > /dev/null 2>&1)
check "plume wrote the display into the folder" test -s "$work/typed/displays/TODAY.ANS"

finish
