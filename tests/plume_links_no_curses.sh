#!/usr/bin/env bash
# plume runs from cron and BBS events: it must start without the terminal
# libraries that only plumecfg needs. Usage: plume_links_no_curses.sh PLUME PLUMECFG
set -euo pipefail
needed() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; }
plume_needs=$(needed "$1")
if grep -E 'ncurses|tinfo' <<<"$plume_needs"; then
    echo "plume links a terminal library" >&2
    exit 1
fi
# The check itself: plumecfg does link one, so the pattern finds it.
needed "$2" | grep -qE 'ncurses|tinfo' || { echo "readelf shows no curses library for plumecfg" >&2; exit 1; }
echo "plume needs: $(tr '\n' ' ' <<<"$plume_needs")"
