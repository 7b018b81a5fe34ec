#!/usr/bin/env bash
# Builds the concurrency tests with ThreadSanitizer and runs them: the driver thread's callback
# hand-over, the parallel LAN search against the simulated VISA and the simulator's own
# many-thread tests. Usage: tests/tsan/run.sh [build folder, default build-tsan]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-tsan}
tests=(tst_simulator_visa tst_simulator_acquisition tst_fcdiscovery tst_fcsearchprogress tst_acquisition
       tst_rel_callbacks tst_rel_discovery)

mkdir -p "$build"
cmake -S . -B "$build" -G Ninja -DSFP_WERROR=ON -DSFP_SANITIZE=thread -DSFP_BUILD_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$build/configure.log" 2>&1 ||
    { cat "$build/configure.log"; exit 1; }
cmake --build "$build" --parallel "$(nproc)" --target "${tests[@]}"

# Qt is not instrumented: see tests/tsan.supp. A report fails its test (exit code 66).
export TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp ignore_noninstrumented_modules=1 \
second_deadlock_stack=1 history_size=4 exitcode=66"
cd "$build"
pattern=$(IFS='|'; echo "^(${tests[*]})\$")
QT_QPA_PLATFORM=offscreen ctest -R "$pattern" --output-on-failure --timeout 900
