#!/usr/bin/env bash
# The source packages whose code plume, plumedat and plumeview carry inside
# them (libstdc++ and libgcc, linked statically), as the Static-Built-Using
# field names them, so that the archive knows to rebuild the package after
# a fix in them: "gcc-12 (= 12.2.0-14+deb12u1)".
#   static_built_using.sh [CXX]
set -euo pipefail
cxx=${1:-${CXX:-g++}}
for library in libstdc++.a libgcc.a libgcc_eh.a; do
    file=$(realpath "$("$cxx" -print-file-name="$library")")
    package=$(dpkg-query -S "$file" 2> /dev/null | head -n 1 | cut -d: -f1) || continue
    [ -n "$package" ] || continue
    dpkg-query -W -f='${source:Package} (= ${source:Version})\n' "$package"
done | sort -u | paste -sd, - | sed 's/,/, /g'
