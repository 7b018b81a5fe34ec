#!/usr/bin/env bash
# Installs the Debian packages needed to build and check the installable packages and to take the
# documentation's screenshots (on top of scripts/install-deps.sh); installs only what is missing.
set -euo pipefail

wanted="dpkg-dev fakeroot file desktop-file-utils binutils xvfb x11-utils x11-apps xdotool
        imagemagick libx11-6 dbus at-spi2-core python3-pyatspi openbox"
# shellcheck disable=SC2086
missing=$(for p in $wanted; do dpkg -s "$p" 2>/dev/null | grep -qx 'Status: install ok installed' ||
    echo "$p"; done | xargs)

if [ -z "$missing" ]; then
    echo "install-package-deps: all packaging and screenshot packages are present"
else
    echo "install-package-deps: installing $missing"
    [ "$(id -u)" -eq 0 ] && as_root=() || as_root=(sudo)
    "${as_root[@]}" apt-get update -qq
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends \
        $missing
fi
