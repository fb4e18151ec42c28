# Shared helpers of the tmux tests: a private tmux server per test, checks
# that count, and reading the pane back.
socket="plume-test-$$-$RANDOM"
failures=0
passes=0
watchdog=""
tmux_() { tmux -L "$socket" -f /dev/null "$@"; }
end_server() {
    tmux_ kill-server 2>/dev/null || true
    if [ -n "$watchdog" ]; then
        kill "$watchdog" 2>/dev/null || true
        watchdog=""
    fi
}
# Each server ends after SERVER_SECONDS (300) whatever becomes of its test:
# a test stopped by its time limit (SIGKILL, which no trap sees) used to
# leave its server and a hung program in it running for good. The watchdog
# stands apart from the test's processes, so that what ends them leaves it.
new_server() {  # command; a fresh 80x25 server of its own
    end_server
    socket="plume-test-$$-$RANDOM"
    tmux_ new-session -d -x "${WIDTH:-80}" -y "${HEIGHT:-25}" "$1"
    watchdog=$(
        sh -c 'trap "kill \$nap; exit 0" TERM; sleep "$1" & nap=$!; wait $nap; exec tmux -L "$2" kill-server' \
            watchdog "${SERVER_SECONDS:-300}" "$socket" > /dev/null 2>&1 < /dev/null &
        echo $!
    )
}
# A test ended by TERM or INT ends its server too (an EXIT trap alone does
# not run when a signal ends the shell).
trap 'exit 143' TERM
trap 'exit 130' INT
check() {  # description, command...
    local what=$1
    shift
    if "$@"; then
        echo "ok: $what"
        passes=$((passes + 1))
    else
        echo "FAILED: $what"
        failures=$((failures + 1))
    fi
}
screen_text() { tmux_ capture-pane -p -t 0; }
screen_colors() { tmux_ capture-pane -p -e -t 0; }
row() { screen_text | sed -n "$1p"; }
# True once COMMAND is, within SECONDS: a loaded machine may take its
# time, and what holds at once costs no wait.
within() {  # seconds, command...
    local i seconds=$1
    shift
    for ((i = 0; i < seconds * 20; i++)); do
        "$@" && return 0
        sleep 0.05
    done
    return 1
}
row_holds() { row "$1" | grep -qF -- "$2"; }
screen_holds() { screen_text | grep -qF -- "$1"; }
row_has() { within "${3:-5}" row_holds "$1" "$2"; }  # row, text, seconds (5)
wait_for() { within "$2" screen_holds "$1"; }        # text, seconds
keys() { tmux_ send-keys -t 0 "$@"; sleep 0.2; }
# Two halves of a key's bytes, SECONDS apart, from the server itself in one
# command: two send-keys processes would add their own start-up to the gap.
keys_apart() {  # hex bytes of the first half, seconds, literal second half
    tmux_ send-keys -t 0 -H $1 \; run-shell "sleep $2" \; send-keys -t 0 -l "$3"
    sleep 0.2
}
finish() {
    end_server
    echo "$passes passed, $failures failed"
    [ "$failures" -eq 0 ]
}
export LANG=C.UTF-8
