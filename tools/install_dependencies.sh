#!/usr/bin/env bash
# Makes sure the Debian packages that building, testing or linting need are
# on this machine: installs the missing ones when run as root, and otherwise
# prints the one apt-get command to run.
#   install_dependencies.sh demo|test|lint|package|bench
set -euo pipefail

# What each use needs (the README's table lists the same packages). Every
# name is one that Debian 12 and 13 both have: libclang-rt-dev is the
# libFuzzer runtime of whichever clang the release's clang package is.
build="g++ cmake libncurses-dev libansilove-dev"
test="$build build-essential libgtest-dev tmux screen strace bsdutils libjs-bootstrap5 ncurses-term locales clang libclang-rt-dev dpkg dpkg-dev debhelper git file lintian fortunes-min chromium-headless-shell fonts-dejavu-core libpng-dev python3-fonttools python3-brotli npm"
lint="$test clang-tidy clang-format cppcheck default-jre-headless"
# The programs the benchmarks set plume and plumeview beside.
bench="$build fortune-mod fortunes-min ansifilter"
# dpkg-buildpackage (dpkg-dev) builds the package with debhelper, and
# asks for build-essential first; git lists the tree's files.
packaging="$build build-essential file dpkg-dev debhelper git"

case "${1:-}" in
    demo) wanted=$build ;;
    test) wanted=$test ;;
    lint) wanted=$lint ;;
    package) wanted=$packaging ;;
    bench) wanted=$bench ;;
    *) echo "usage: $0 demo|test|lint|package|bench" >&2; exit 64 ;;
esac

# Tools that come as a program alone: one on the PATH from elsewhere (a
# Node.js or a Java of the developer's own, which Debian's npm would
# conflict with) serves as well.
declare -A program_of=([npm]=npm [default-jre-headless]=java)

missing=()
for package in $wanted; do
    if [ -n "${program_of[$package]:-}" ] && command -v "${program_of[$package]}" > /dev/null; then
        continue
    fi
    if ! dpkg-query -W -f '${Status}' "$package" 2>/dev/null | grep -q '^install ok installed$'; then
        missing+=("$package")
    fi
done
[ "${#missing[@]}" -eq 0 ] && exit 0

# Recommends would bring systemd, udev and X11 libraries that no test uses.
install_line="apt-get install --no-install-recommends ${missing[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
    if ! sudo -n true 2> /dev/null; then
        # The package lists first: a fresh system may have none. The advice
        # stands on a line of its own, so that the command pastes whole.
        echo "These Debian packages are missing; install them with:" >&2
        if command -v sudo > /dev/null; then
            echo "  sudo apt-get update && sudo $install_line" >&2
        else
            echo "as root (this machine has no sudo: su - first, then come back to this folder):" >&2
            echo "  apt-get update && $install_line" >&2
        fi
        exit 1
    fi
    as_root=(sudo -n)  # a machine where sudo asks for no password
fi
echo "Installing ${missing[*]}" >&2
apt_get() { "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "$@"; }
apt_install() { apt_get install -y -q --no-install-recommends "${missing[@]}" > /dev/null; }
apt_install 2> /dev/null || { apt_get update -q > /dev/null && apt_install; }
