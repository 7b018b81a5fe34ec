#!/usr/bin/env bash
# Runs every fuzzer of a fuzz build for a bounded time, starting from the committed seed corpus.
# Usage: tests/fuzz/run.sh <fuzz build folder> [seconds per fuzzer, default 20] [fuzzer...]
# New inputs go to <build>/fuzz-corpus/<name>; a crash leaves its input in <build>/fuzz-artifacts
# and fails the run.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: run.sh <fuzz build folder> [seconds] [fuzzer...]}" && pwd)
seconds=${2:-20}
shift $(( $# >= 2 ? 2 : 1 ))
fuzzers=("$@")
# By default every fuzzer the build registered with the CTest label fuzz.
[ ${#fuzzers[@]} -gt 0 ] ||
    mapfile -t fuzzers < <(cd "$build" && ctest -N -L fuzz | sed -n 's/^ *Test *#[0-9]*: fuzz_//p')
[ ${#fuzzers[@]} -gt 0 ] || { echo "fuzz: no test carries the label fuzz in $build" >&2; exit 1; }

export QT_QPA_PLATFORM=offscreen
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$here/lsan.supp:print_suppressions=0
mkdir -p "$build/fuzz-artifacts"
for name in "${fuzzers[@]}"; do
    binary="$build/fuzz/fuzz_$name"
    [ -x "$binary" ] || { echo "fuzz: $binary is not built" >&2; exit 1; }
    work="$build/fuzz-corpus/$name"
    mkdir -p "$work"
    options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1
             -artifact_prefix="$build/fuzz-artifacts/$name-")
    [ -f "$here/$name.dict" ] && options+=(-dict="$here/$name.dict")
    echo "fuzz: $name for ${seconds}s"
    # The first folder receives new inputs; the committed seeds are only read.
    "$binary" "${options[@]}" "$work" "$here/corpus/$name" >"$build/fuzz-$name.log" 2>&1 || {
        tail -n 60 "$build/fuzz-$name.log"
        echo "fuzz: $name FAILED (log: $build/fuzz-$name.log)" >&2
        exit 1
    }
    grep -E "^(Done|stat::number_of_executed_units)" "$build/fuzz-$name.log" | head -n 1
done
