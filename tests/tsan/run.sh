#!/usr/bin/env bash
# Builds the concurrency tests (the CTest label tsan, set in tests/CMakeLists.txt) with
# ThreadSanitizer and runs them. Usage: tests/tsan/run.sh [build folder, default build-tsan]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-tsan}

mkdir -p "$build"
cmake -S . -B "$build" -G Ninja -DSFP_WERROR=ON -DSFP_SANITIZE=thread -DSFP_BUILD_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$build/configure.log" 2>&1 ||
    { cat "$build/configure.log"; exit 1; }
# Each test of the set is the executable of its name.
mapfile -t tests < <(cd "$build" && ctest -N -L tsan | sed -n 's/^ *Test *#[0-9]*: //p')
[ ${#tests[@]} -gt 0 ] || { echo "tsan: no test carries the label tsan" >&2; exit 1; }
cmake --build "$build" --parallel "$(nproc)" --target "${tests[@]}"

# Qt is not instrumented: see tests/tsan.supp. A report fails its test (exit code 66). The
# recording tests start Python through QProcess (fork and exec) while their writer thread runs.
export TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp ignore_noninstrumented_modules=1 \
second_deadlock_stack=1 history_size=4 exitcode=66 die_after_fork=0"
cd "$build"
QT_QPA_PLATFORM=offscreen ctest -L tsan --output-on-failure --timeout 900
