#!/usr/bin/env bash
# Builds the Debian source and binary packages as Debian builds its own:
# dpkg-buildpackage on a copy of the tree's files (what git tracks, or
# the folder's files outside a checkout) in BUILD_DIR/debian-build, where
# its results land (dpkg-buildpackage writes beside the source, so never in
# the folder above the checkout). Refuses to leave a package whose
# dependencies could not be computed.
#   make_package.sh BUILD_DIR
set -euo pipefail
source=$(cd "$(dirname "$0")/.." && pwd)
build=$(mkdir -p "$1" && cd "$1" && pwd)
version=$(dpkg-parsechangelog -l "$source/debian/changelog" -S Version)
out="$build/debian-build"
tree="$out/plumewhistler-$version"
rm -rf "$out"
mkdir -p "$tree"
if git -C "$source" rev-parse --is-inside-work-tree > /dev/null 2>&1; then
    git -C "$source" ls-files -z | (cd "$source" && xargs -0 cp --parents -t "$tree")
else
    (cd "$source" && find . -path ./build -prune -o -path './build-*' -prune -o -type f -print0 |
        xargs -0 cp --parents -t "$tree")
fi
(cd "$tree" && dpkg-buildpackage -us -uc > "$out/build.log" 2>&1) || { tail -n 40 "$out/build.log"; exit 1; }
deb=$(ls "$out"/plumewhistler_"$version"_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
if ! grep -q 'libc6' <<< "$depends"; then
    echo "make package: the package's dependencies could not be computed; see $out/build.log" >&2
    exit 1
fi
echo "$deb"
echo "Depends: $depends"
# debhelper names the debug symbols' package plumewhistler-dbgsym_*.deb
# (.ddeb where the archive's tools ask for it).
ls "$out"/*.changes "$out"/*.dsc "$out"/plumewhistler-dbgsym_*.*deb 2>/dev/null || true
