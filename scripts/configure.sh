#!/usr/bin/env bash
# Configures and builds the project in $SFP_BUILD_DIR (default: build). Extra CMake options may be
# given in $SFP_CMAKE_ARGS; $SFP_SANITIZE selects sanitizers (address,undefined); $SFP_BUILD_TARGETS
# names the targets to build (default: all of them).
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${SFP_BUILD_DIR:-build}
args=(-G Ninja -DSFP_WERROR=ON "-DSFP_SANITIZE=${SFP_SANITIZE:-}")
# shellcheck disable=SC2206
[ -n "${SFP_CMAKE_ARGS:-}" ] && args+=(${SFP_CMAKE_ARGS})

echo "configure: cmake -S . -B $build_dir ${args[*]}"
mkdir -p "$build_dir"
cmake -S . -B "$build_dir" "${args[@]}" >"$build_dir/configure.log" 2>&1 ||
    { cat "$build_dir/configure.log"; exit 1; }
targets=()
# shellcheck disable=SC2206
[ -n "${SFP_BUILD_TARGETS:-}" ] && targets=(--target ${SFP_BUILD_TARGETS})
echo "configure: building ${SFP_BUILD_TARGETS:-everything} in $build_dir"
cmake --build "$build_dir" --parallel "$(nproc)" "${targets[@]}"
