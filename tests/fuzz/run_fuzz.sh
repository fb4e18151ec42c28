#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a bounded time on a
# copy of its seed corpus; a crash fails the run and leaves its input in
# BUILD_DIR/crashes. Where clang or its libFuzzer runtime is missing, it
# says so and ends with 77, which CTest counts as skipped.
#   run_fuzz.sh SOURCE_DIR BUILD_DIR SECONDS_PER_TARGET
set -euo pipefail
source=$(realpath "$1")
build=$2
seconds=$3
if ! command -v clang++ > /dev/null; then
    echo "fuzz: skipped: clang++ not found (Debian's clang and libclang-rt-dev)"
    exit 77
fi
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' > "$probe/probe.cpp"
if ! clang++ -fsanitize=fuzzer "$probe/probe.cpp" -o "$probe/probe" 2> /dev/null; then
    echo "fuzz: skipped: clang++ $(clang++ -dumpversion) cannot link libFuzzer (Debian's libclang-rt-dev)"
    exit 77
fi
cmake -S "$source" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPLUME_FUZZ=ON -DPLUME_TESTS=OFF > /dev/null
cmake --build "$build" -j "$(nproc)" > "$build/build.log" 2>&1 || { cat "$build/build.log"; exit 1; }
mkdir -p "$build/crashes"
failures=0
passes=0
for target in config_readers database ansi_interpreter key_decoder color_text line_editor thought_source; do
    work=$(mktemp -d)
    log="$build/fuzz_$target.log"
    if "$build/fuzz/fuzz_$target" "$work" "$source/tests/fuzz/corpus/$target" -max_total_time="$seconds" \
        -artifact_prefix="$build/crashes/$target-" -print_final_stats=1 > "$log" 2>&1; then
        runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
        echo "fuzz_$target: ${seconds}s, $runs executions, no crash"
        passes=$((passes + 1))
    else
        echo "fuzz_$target: FAILED, see $log and $build/crashes"
        tail -n 30 "$log"
        failures=$((failures + 1))
    fi
    rm -rf "$work"
done
echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
