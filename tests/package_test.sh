#!/usr/bin/env bash
# The install rules and the Debian package: what `cmake --install` puts
# where, and a .deb that installs into and removes from a scratch root.
#   package_test.sh BUILD_DIR
set -euo pipefail
build=$(realpath "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/plume-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
passes=0
check() {
    local what=$1
    shift
    if "$@"; then echo "ok: $what"; passes=$((passes + 1)); else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
installed_files=(
    bin/plume bin/plumecfg bin/plumedat bin/plumeview
    share/man/man1/plume.1.gz share/man/man1/plumecfg.1.gz share/man/man1/plumedat.1.gz
    share/man/man1/plumeview.1.gz share/man/man5/plume.cfg.5.gz share/man/man5/plume.dat.5.gz
    share/doc/plumewhistler/README.md share/doc/plumewhistler/copyright share/doc/plumewhistler/changelog.gz
    share/doc/plumewhistler/examples/thoughts.txt share/doc/plumewhistler/examples/PLUME.CFG
    share/doc/plumewhistler/examples/PLUME.DAT share/doc/plumewhistler/examples/plume.service
    share/doc/plumewhistler/examples/plume.timer
)

cmake --install "$build" --prefix "$work/prefix" > /dev/null
for file in "${installed_files[@]}"; do
    check "cmake --install puts $file" test -f "$work/prefix/$file"
done
check "installed programs are executable" test -x "$work/prefix/bin/plume" -a -x "$work/prefix/bin/plumecfg"
for page in "$work"/prefix/share/man/man*/*; do
    check "$(basename "$page") renders without warnings" \
        test -z "$(MANWIDTH=80 man -l "$page" 2>&1 > /dev/null)"
done

(cd "$build" && cpack -G DEB -B "$work/deb" > /dev/null 2>&1)
deb=$(ls "$work"/deb/*.deb)
check "package is named for Debian" test "$(basename "$deb")" = "plumewhistler_2.20_$(dpkg --print-architecture).deb"
info=$(dpkg-deb --info "$deb")
check "package names itself" grep -q "Package: plumewhistler" <<< "$info"
check "package depends on ncurses" grep -q "libncursesw6" <<< "$info"
check "package has a real maintainer" grep -q "Maintainer: Plumewhistler Team <team@plumewhistler.org>" <<< "$info"
# Debian's own checker: no error and no warning.
said=$(lintian --fail-on error,warning "$deb" 2>&1 | grep -v 'running with root privileges' || true)
check "lintian finds no error and no warning" test -z "$(grep -E '^(E|W): ' <<< "$said")"
[ -z "$said" ] || echo "$said"
contents=$(dpkg-deb --contents "$deb")
for file in "${installed_files[@]}"; do
    check "package holds /usr/$file" grep -q "\./usr/$file\$" <<< "$contents"
done

root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
: > "$root/var/lib/dpkg/status"
dpkg_() { dpkg --root="$root" --force-not-root --force-depends --force-script-chrootless "$@"; }
check "package installs" dpkg_ -i "$deb" > /dev/null 2>&1
check "installed plumedat runs" test "$("$root/usr/bin/plumedat" --version)" = "plumedat 2.20"
check "the example database is sound" "$root/usr/bin/plumedat" check "$root/usr/share/doc/plumewhistler/examples/PLUME.DAT" > /dev/null
check "installed plumeview runs" test "$("$root/usr/bin/plumeview" --version)" = "plumeview 2.20"
check "package removes" dpkg_ -r plumewhistler > /dev/null 2>&1
check "nothing of it is left" test -z "$(find "$root/usr" -type f 2> /dev/null)"

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
