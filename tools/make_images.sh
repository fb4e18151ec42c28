#!/usr/bin/env bash
# The pictures of the README, made anew: the four colour schemes of the ANSI
# display (plume on one example thought, rendered by plumeview --png), the
# web page of the first (plumeview --html, in headless Chromium) and
# plumecfg's main screen and editor.
#   make_images.sh BUILD_DIR
set -euo pipefail
build=$(realpath "$1")
source=$(cd "$(dirname "$0")/.." && pwd)
images="$source/docs/images"
work=$(mktemp -d "${TMPDIR:-/tmp}/plume-images.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$images"

# One fixed thought, so that the pictures change only when the displays do.
sed -n 1p "$source/examples/thoughts.txt" > "$work/thought.txt"
"$build/plumedat" build "$work/thought.txt" "$work/PLUME.DAT" > /dev/null
number=1
for scheme in white blue red purple; do
    printf 'plume.ans\r\nplume.asc\r\nNONE\r\n%s\r\n' "$number" > "$work/PLUME.CFG"
    (cd "$work" && setsid "$build/plume" < /dev/null > /dev/null)
    "$build/plumeview" --png "$images/scheme-$scheme.png" "$work/plume.ans"
    [ "$scheme" = white ] && "$build/plumeview" --html "$work/page.html" "$work/plume.ans"
    number=$((number + 1))
done
chromium-headless-shell --no-sandbox --hide-scrollbars --force-device-scale-factor=1 --window-size=880,460 \
    --screenshot="$images/web-page.png" "file://$work/page.html" > /dev/null 2>&1
"$build/tests/screen_images" "$images/plumecfg-menu.png" "$images/plumecfg-editor.png"
ls "$images"
