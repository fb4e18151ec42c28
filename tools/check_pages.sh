#!/usr/bin/env bash
# The W3C Nu HTML checker on what plumeview writes: a page, a host page that
# holds the default fragment (its style inside the picture) and one that
# holds the fragment with its style in the head. The checker (npm's
# vnu-jar, pinned) is fetched once into the build folder; it needs Java.
#   check_pages.sh BUILD_DIR
set -euo pipefail
build=$(realpath "$1")
cd "$(dirname "$0")/.."
# An npm package, pinned, fetched once into the build folder: where its
# FILE is missing.
fetch_once() {  # folder, package@version, file
    [ -f "$3" ] && return 0
    npm install --silent --no-audit --no-fund --prefix "$1" "$2" > /dev/null || {
        echo "check_pages.sh: could not fetch $2 with npm (no network?)" >&2
        exit 1
    }
}
checker="$build/vnu/node_modules/vnu-jar/build/dist/vnu.jar"
fetch_once "$build/vnu" vnu-jar@26.10.12 "$checker"
cmake --build "$build" --target plume plumedat plumeview > /dev/null
work=$(mktemp -d "${TMPDIR:-/tmp}/plume-pages.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp examples/PLUME.CFG "$work/"
(
    cd "$work"
    "$build/plumedat" build "$OLDPWD/examples/thoughts.txt" PLUME.DAT > /dev/null
    "$build/plume" > /dev/null 2>&1
    display=$(sed -n 1p PLUME.CFG | tr -d '\r')
    "$build/plumeview" --html page.html "$display"
    "$build/plumeview" --html --fragment fragment.inc "$display"
    "$build/plumeview" --html --fragment --style style.inc alone.inc "$display"
    head='<!DOCTYPE html>\n<html lang="en"><head><meta charset="utf-8"><title>A board</title>'
    { printf '%b</head><body><main><h1>A board</h1>' "$head"; cat fragment.inc; printf '</main></body></html>\n'; } \
        > host-fragment.html
    { printf '%b' "$head"; cat style.inc; printf '</head><body><main><h1>A board</h1>'; cat alone.inc
      printf '</main></body></html>\n'; } > host-style.html
)
java -jar "$checker" --also-check-css --errors-only "$work/page.html" "$work/host-fragment.html" \
    "$work/host-style.html"
echo "the Nu checker: no error in a page, a host page with the fragment, one with its style in the head"

# axe-core (npm's, pinned) in headless Chromium on the page and on a host
# page: no violation of any rule it runs. The page's policy, which lets no
# script run, is left out of the copy that axe reads.
axe="$build/axe/node_modules/axe-core/axe.min.js"
fetch_once "$build/axe" axe-core@4.14.1 "$axe"
browser=$(command -v chromium-headless-shell || command -v chromium || true)
[ -n "$browser" ] || { echo "check_pages.sh: no chromium-headless-shell for axe" >&2; exit 1; }
sandbox=()
[ "$(id -u)" -ne 0 ] || sandbox=(--no-sandbox)
violations=0
for page in page.html host-fragment.html; do
    checked="$work/axe-$page"
    {
        sed '/http-equiv="Content-Security-Policy"/d; s#</body>##; s#</html>##' "$work/$page"
        printf '<script>'
        cat "$axe"
        printf '</script><script>axe.run(document).then(r => { document.body.setAttribute("data-axe", '
        printf 'r.violations.map(v => v.id + ":" + v.nodes.length).join(" ") || "none"); });</script></body></html>\n'
    } > "$checked"
    said=$("$browser" "${sandbox[@]}" --headless --disable-gpu --no-first-run --disable-background-networking \
        --virtual-time-budget=10000 --dump-dom "file://$checked" 2> /dev/null | grep -o 'data-axe="[^"]*"' || true)
    if [ "$said" != 'data-axe="none"' ]; then
        echo "axe-core on $page: ${said:-no answer}" >&2
        violations=$((violations + 1))
    fi
done
[ "$violations" -eq 0 ]
echo "axe-core: no violation in a page or in a host page with the fragment"
