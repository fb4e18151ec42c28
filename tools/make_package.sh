#!/usr/bin/env bash
# Builds the Debian package into BUILD_DIR, and refuses to leave a package
# whose dependencies could not be computed (it would install and then fail
# to run on a machine without the libraries).
#   make_package.sh BUILD_DIR
set -euo pipefail
build=$1
(cd "$build" && cpack -G DEB > cpack.log 2>&1) || { cat "$build/cpack.log"; exit 1; }
deb=$(ls "$build"/plumewhistler_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
if [ -z "$depends" ]; then
    rm -f "$deb"
    echo "make package: the package's dependencies could not be computed (dpkg-shlibdeps, of dpkg-dev);" >&2
    echo "no package was left. See $build/cpack.log." >&2
    exit 1
fi
echo "$deb"
echo "Depends: $depends"
