#!/usr/bin/env bash
# The W3C Nu HTML checker on what plumeview writes: a page, a host page that
# holds the default fragment (its style inside the picture) and one that
# holds the fragment with its style in the head. The checker (npm's
# vnu-jar, pinned) is fetched once into the build folder; it needs Java.
#   check_pages.sh BUILD_DIR
set -euo pipefail
build=$(realpath "$1")
cd "$(dirname "$0")/.."
checker="$build/vnu/node_modules/vnu-jar/build/dist/vnu.jar"
tools/fetch_npm.sh "$build/vnu" vnu-jar@26.10.12 "$checker"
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
