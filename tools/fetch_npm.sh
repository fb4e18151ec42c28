#!/usr/bin/env bash
# An npm package, pinned, fetched once into a folder of the build: where
# its FILE is missing. The web page's checks run what npm has and Debian
# has not (the Nu checker, axe-core).
#   fetch_npm.sh FOLDER PACKAGE@VERSION FILE
set -euo pipefail
[ -f "$3" ] && exit 0
mkdir -p "$1"
# Two checks that fetch at once each get a whole copy: the second to
# finish replaces the first's with the same files.
work=$(mktemp -d "$1/.fetch.XXXXXX")
trap 'rm -rf "$work"' EXIT
npm install --silent --no-audit --no-fund --prefix "$work" "$2" > /dev/null || {
    echo "fetch_npm.sh: could not fetch $2 with npm (no network?)" >&2
    exit 1
}
rm -rf "$1/node_modules.old"
[ ! -d "$1/node_modules" ] || mv "$1/node_modules" "$1/node_modules.old"
mv "$work/node_modules" "$1/node_modules"
rm -rf "$1/node_modules.old"
[ -f "$3" ] || { echo "fetch_npm.sh: $2 has no $3" >&2; exit 1; }
