#!/usr/bin/env bash
# Prints the path of the accessibility bus launcher of at-spi2-core, which Debian keeps outside
# PATH. The one lookup shared by the X session helpers, the end-to-end harness and the end-to-end
# tests' registration; fails, saying so, when none is installed.
set -euo pipefail
for candidate in "$(command -v at-spi-bus-launcher || true)" /usr/libexec/at-spi-bus-launcher \
    /usr/lib/at-spi2-core/at-spi-bus-launcher /usr/lib/*/at-spi2-core/at-spi-bus-launcher; do
    if [ -n "$candidate" ] && [ -x "$candidate" ]; then
        echo "$candidate"
        exit 0
    fi
done
echo "at-spi-bus-launcher not found (Debian package at-spi2-core)" >&2
exit 1
