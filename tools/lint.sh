#!/usr/bin/env bash
# Static checks of the whole tree: the layout (.clang-format), clang-tidy
# (.clang-tidy) and cppcheck, on the compile commands of the test build;
# then the Nu HTML checker on the web pages plumeview writes.
#   lint.sh BUILD_DIR     (JOBS: how many checks at once; all cores by default)
set -euo pipefail
build=$1
jobs=${JOBS:-$(nproc)}
cd "$(dirname "$0")/.."
sources=$(git ls-files '*.cpp' '*.h')
status=0

# The generated sources the compile commands name (the page's font) exist
# only once built.
cmake --build "$build" --target plume plumedat plumeview > /dev/null

echo "clang-format: layout"
# shellcheck disable=SC2086
clang-format --dry-run --Werror $sources || status=1

echo "clang-tidy: $(git ls-files '*.cpp' | grep -vc '^tests/fuzz/') files"
git ls-files '*.cpp' | grep -v '^tests/fuzz/' |
    xargs -P "$jobs" -n 4 clang-tidy -p "$build" --quiet 2> /dev/null > "$build/clang-tidy.log" || status=1
if grep -E "(warning|error):" "$build/clang-tidy.log"; then
    status=1
fi

# cppcheck 2.17 and later tell where they limit the branches they follow
# (an information, which they count toward the exit status). Later ones
# also ask every field of a record without a constructor for an
# initialiser: the records here are aggregates made in braces, whose fields
# left out are value-initialised, and some hold references, which can have
# none.
echo "cppcheck"
cppcheck --project="$build/compile_commands.json" --library=googletest --library=posix \
    --enable=warning,performance,portability --inline-suppr --error-exitcode=1 -q -j "$jobs" \
    --suppress=missingIncludeSystem --suppress=normalCheckLevelMaxBranches \
    --suppress=uninitMemberVarNoCtor -i "$build" || status=1

echo "html: the Nu checker"
tools/check_pages.sh "$build" || status=1

if [ "$status" -eq 0 ]; then
    echo "lint: clean"
fi
exit "$status"
