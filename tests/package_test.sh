#!/usr/bin/env bash
# The install rules and the Debian package: what `cmake --install` puts
# where, and the Debian packages that dpkg-buildpackage makes of the tree,
# as `make package` makes them (the test build's sanitizers have no place
# in a package): reproducible, checked by lintian, installed into and
# removed from a scratch root, and the package's own tests run there.
#   package_test.sh BUILD_DIR
set -euo pipefail
source=$(cd "$(dirname "$0")/.." && pwd)
# dpkg runs ldconfig and start-stop-daemon, which a user's PATH lacks.
export PATH="$PATH:/usr/sbin:/sbin"
work=$(mktemp -d "${TMPDIR:-/tmp}/plume-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
build="$work/release"
cmake -S "$source" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPLUME_TESTS=OFF -DPLUME_BENCH=OFF > /dev/null
cmake --build "$build" -j "$(nproc)" > "$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }
failures=0
passes=0
check() {
    local what=$1
    shift
    if "$@"; then echo "ok: $what"; passes=$((passes + 1)); else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
# A command's own output to /dev/null; the check's verdict stays.
quietly() { "$@" > /dev/null 2>&1; }
# A check that needs an earlier step, which failed: a failure, with why.
not_checked() {
    echo "FAILED: $1 (not checked: $2)"
    failures=$((failures + 1))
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

# Built as Debian builds its packages (dpkg-buildpackage, as make package
# does), under a user's umask of Debian 13 (002), which must not reach the
# package, and once more in another folder, under another umask and
# locale, seconds later: the same bytes (SOURCE_DATE_EPOCH is the
# changelog's).
built=$( (umask 002 && LC_ALL=C.UTF-8 "$source/tools/make_package.sh" "$work/pkg") 2>&1) || echo "$built"
deb=$(ls "$work"/pkg/debian-build/plumewhistler_*.deb 2>/dev/null | head -n 1)
check "make package builds the binary package" test -n "$deb"
check "and the source package" test -n "$(ls "$work"/pkg/debian-build/plumewhistler_*.dsc 2>/dev/null)"
check "and a -dbgsym package for crash reports" \
    test -n "$(ls "$work"/pkg/debian-build/plumewhistler-dbgsym_*.*deb 2>/dev/null)"
again=$( (umask 022 && LC_ALL=C "$source/tools/make_package.sh" "$work/elsewhere/pkg") 2>&1) || echo "$again"
check "two builds give the same package, byte for byte" \
    cmp -s "$deb" "$(ls "$work"/elsewhere/pkg/debian-build/plumewhistler_*.deb 2>/dev/null | head -n 1)"
info=$(dpkg-deb --info "$deb")
check "package names itself" grep -q "Package: plumewhistler" <<< "$info"
# libstdc++ and libgcc are linked into three programs: the field that marks
# the package for a rebuild after a fix in them.
check "package names the compiler it carries parts of" \
    grep -qE '^gcc-[0-9]+ \(= [^)]+\)' <<< "$(dpkg-deb -f "$deb" Static-Built-Using)"
check "make package names the -dbgsym package it made" grep -q 'plumewhistler-dbgsym_' <<< "$built"
depends=$(dpkg-deb -f "$deb" Depends)
check "package depends on the terminfo library" grep -qE '(^|, )libtinfo6 ' <<< "$depends"
# plumeview opens it at run time, where dpkg-shlibdeps cannot see it.
check "package depends on libansilove, opened at run time" grep -qE '(^|, )libansilove1 \(>= 1\.3\.1\)(,|$)' <<< "$depends"
check "package depends on the C library too" grep -qE '(^|, )libc6 ' <<< "$depends"
check "package suggests fortunes-min" grep -q "Suggests: fortunes-min" <<< "$info"
check "package has a real maintainer" grep -q "Maintainer: Plumewhistler Team <team@plumewhistler.org>" <<< "$info"
# Debian's own checker with everything on: no tag but those accepted, each
# with its reason, in packaging/lintian-accepted.
# A TMPDIR of its own: lintian leaves its mldbm-elf-* files behind.
mkdir "$work/lintian-tmp"
changes=$(ls "$work"/pkg/debian-build/plumewhistler_*.changes 2>/dev/null | head -n 1)
said=$(TMPDIR="$work/lintian-tmp" lintian -I --pedantic "${changes:-$deb}" 2>&1 | grep -v 'running with root privileges' || true)
accepted=$(grep -v '^#' "$source/packaging/lintian-accepted" | awk 'NF { print $1 " " $2 }')
# A package that lintian finds nothing in has no tag line: no grep match
# is no failure here.
# A tag of the source package ("P: NAME source: TAG ...") is read as one
# of the binary's.
unaccepted=$({ grep -E '^[EWIPX]: ' <<< "$said" || true; } | sed -E 's/^([EWIPX]: [^ ]+) source:/\1:/' |
    while read -r _ _ tag what _; do
        what=${what#[}
        what=${what%]}
        grep -qxF "$tag $what" <<< "$accepted" || echo "$tag $what"
    done)
check "lintian -I --pedantic: no tag that is not accepted" test -z "$unaccepted"
[ -z "$unaccepted" ] || echo "$said"
contents=$(dpkg-deb --contents "$deb")
for file in "${installed_files[@]}"; do
    check "package holds /usr/$file" grep -q "\./usr/$file\$" <<< "$contents"
done

root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
: > "$root/var/lib/dpkg/status"
dpkg_() { dpkg --root="$root" --force-not-root --force-depends --force-script-chrootless "$@"; }
if quietly dpkg_ -i "$deb"; then
    check "package installs" true
    check "installed plumedat runs" test "$("$root/usr/bin/plumedat" --version)" = "plumedat 2.20"
    check "the example database is sound" quietly "$root/usr/bin/plumedat" check "$root/usr/share/doc/plumewhistler/examples/PLUME.DAT"
    check "installed plumeview runs" test "$("$root/usr/bin/plumeview" --version)" = "plumeview 2.20"
    # The package's own tests (debian/tests), on the programs installed here.
    check "the package's autopkgtest passes on them" quietly env PATH="$root/usr/bin:$PATH" \
        PLUME_EXAMPLES="$root/usr/share/doc/plumewhistler/examples" AUTOPKGTEST_TMP="$work/autopkgtest" \
        sh -c 'mkdir -p "$AUTOPKGTEST_TMP" && exec "$0"' "$source/debian/tests/installed-programs"
    check "package removes" quietly dpkg_ -r plumewhistler
    check "nothing of it is left" test -z "$(find "$root/usr" -type f 2> /dev/null)"
else
    dpkg_ -i "$deb" 2>&1 | tail -n 5
    check "package installs" false
    for what in "installed plumedat runs" "the example database is sound" "installed plumeview runs" \
        "the package's autopkgtest passes on them" "package removes" "nothing of it is left"; do
        not_checked "$what" "the package did not install"
    done
fi

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
