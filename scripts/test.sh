#!/usr/bin/env bash
# Builds everything (installing what is missing) and runs every test headless under CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/configure.sh
build_dir=${SFP_BUILD_DIR:-build}
echo "test: ctest in $build_dir"
cd "$build_dir"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)" --timeout 600
