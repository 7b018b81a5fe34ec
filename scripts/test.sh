#!/usr/bin/env bash
# Builds everything (installing what is missing) and runs every test headless under CTest, then
# the fuzzers for a bounded time and the concurrency tests under ThreadSanitizer. With
# SFP_SANITIZE set (a sanitizer build of the suite), or SFP_TEST_EXTRAS=0, only the CTest suite runs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/configure.sh
build_dir=${SFP_BUILD_DIR:-build}
echo "test: ctest in $build_dir"
(cd "$build_dir" &&
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)" --timeout 600)

if [ -n "${SFP_SANITIZE:-}" ] || [ "${SFP_TEST_EXTRAS:-1}" = 0 ]; then
    exit 0
fi

echo "test: libFuzzer targets, 20 s each from the committed seed corpus (build-fuzz)"
mkdir -p build-fuzz
cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
    -DSFP_FUZZ=ON -DSFP_BUILD_TESTS=OFF -DSFP_BUILD_BENCH=OFF >build-fuzz/configure.log 2>&1 ||
    { cat build-fuzz/configure.log; exit 1; }
mapfile -t fuzzers < <(cd build-fuzz && ctest -N -L fuzz | sed -n 's/^ *Test *#[0-9]*: //p')
cmake --build build-fuzz --parallel "$(nproc)" --target "${fuzzers[@]}"
bash tests/fuzz/run.sh build-fuzz 20

echo "test: concurrency tests under ThreadSanitizer (build-tsan)"
bash tests/tsan/run.sh build-tsan
