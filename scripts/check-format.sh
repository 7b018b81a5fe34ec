#!/usr/bin/env bash
# Checks that every committed C and C++ file is laid out as the committed .clang-format says, and
# lists the files that are not. With --fix, formats those files in place instead.
#   scripts/check-format.sh [--fix]
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files -- '*.c' '*.cpp' '*.h')
if [ "${1:-}" = --fix ]; then
    clang-format -i --style=file "${files[@]}"
    exit 0
fi
off=()
for file in "${files[@]}"; do
    clang-format --style=file --dry-run --Werror "$file" >/dev/null 2>&1 || off+=("$file")
done
if [ ${#off[@]} -gt 0 ]; then
    echo "check-format: not formatted by .clang-format (fix: scripts/check-format.sh --fix):"
    printf '  %s\n' "${off[@]}"
    exit 1
fi
echo "check-format: ${#files[@]} files as .clang-format lays them out"
