#!/usr/bin/env bash
# Builds the panel against the simulated platform (installing what is missing) and starts it.
# Arguments go to the program. QX_SIM_SYSTEM may name a system description file.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/configure.sh
build_dir=${SFP_BUILD_DIR:-build}
echo "run: starting $build_dir/softfrontpanel/qx4716fp"
exec "$build_dir/softfrontpanel/qx4716fp" "$@"
