# Shared helpers of the tmux tests: a private tmux server per test, checks
# that count, and reading the pane back.
socket="plume-test-$$-$RANDOM"
failures=0
passes=0
tmux_() { tmux -L "$socket" -f /dev/null "$@"; }
end_server() { tmux_ kill-server 2>/dev/null || true; }
new_server() {  # command; a fresh 80x25 server of its own
    end_server
    socket="plume-test-$$-$RANDOM"
    tmux_ new-session -d -x "${WIDTH:-80}" -y "${HEIGHT:-25}" "$1"
}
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
finish() {
    end_server
    echo "$passes passed, $failures failed"
    [ "$failures" -eq 0 ]
}
export LANG=C.UTF-8
