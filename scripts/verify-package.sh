#!/usr/bin/env bash
# Builds the Debian packages, unpacks them into a temporary root and checks what they hold: the
# plain program never reaches the simulated platform (no recommendation of its package, no run
# path into its folder), and the launcher qx4716fp-simulated does. Then runs the launcher on a
# private X server, twice: "Auto Find" must list the simulated cards and FC 3 must open in the
# main window titled SIMULATED; "Run In Demo Mode" must lead to the main window titled DEMO; each
# time closing it (Yes in the exit question) must end the program with status 0. Not part of the
# CTest suite: it builds packages. Idempotent; the temporary root and the X server are removed on
# every exit.
# The build goes to $SFP_PKG_BUILD_DIR (default: build-pkg).
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

bash scripts/install-deps.sh
bash scripts/install-package-deps.sh
# shellcheck source=scripts/x11-session.sh
source scripts/x11-session.sh

build_dir=${SFP_PKG_BUILD_DIR:-build-pkg}
read -r -a icon_sizes <softfrontpanel/desktop/icon-sizes
model=4716
ask_title="Korvane $model SFP: Select Function Card"
main_title="Korvane $model Soft Front Panel (SIMULATED)"
demo_title="Korvane $model Soft Front Panel (DEMO)"
exit_title="Korvane  SFP"

fail() {
    echo "verify-package: FAILED: $*" >&2
    exit 1
}

echo "verify-package: building in $build_dir"
cmake -S . -B "$build_dir" -G Ninja -DSFP_WERROR=ON -DSFP_BUILD_TESTS=OFF -DSFP_BUILD_BENCH=OFF \
    -DQX_USE_SIMULATOR=ON >"$build_dir.configure.log" 2>&1 ||
    { cat "$build_dir.configure.log"; fail "configure"; }
cmake --build "$build_dir" --parallel "$(nproc)"

echo "verify-package: making the Debian packages"
packages_dir=$repo/$build_dir/packages
rm -rf "$packages_dir"
(cd "$build_dir" && cpack -G DEB -B "$packages_dir" >cpack.log 2>&1) ||
    { cat "$build_dir/cpack.log"; fail "cpack"; }
panel_deb=$(ls "$packages_dir"/qx4716fp_*.deb)
simulator_deb=$(ls "$packages_dir"/qx4716fp-simulator_*.deb)
echo "verify-package: made $(basename "$panel_deb") and $(basename "$simulator_deb")"

# ---- What the packages say and hold ----
[ "$(dpkg-deb -f "$panel_deb" Package)" = qx4716fp ] || fail "panel package name"
[ "$(dpkg-deb -f "$simulator_deb" Package)" = qx4716fp-simulator ] || fail "simulator package name"
dpkg-deb -f "$panel_deb" Depends | grep -q 'libqt6widgets6' ||
    fail "the panel package does not depend on the toolkit: $(dpkg-deb -f "$panel_deb" Depends)"
for field in Depends Recommends Suggests; do
    if dpkg-deb -f "$panel_deb" "$field" | grep -q 'qx4716fp-simulator'; then
        fail "the panel package names the simulated platform in $field"
    fi
done
dpkg-deb -f "$simulator_deb" Depends | grep -q 'qx4716fp (=' ||
    fail "the simulator package does not depend on the panel it starts"

panel_files=$(dpkg-deb -c "$panel_deb" | awk '{print $6}')
simulator_files=$(dpkg-deb -c "$simulator_deb" | awk '{print $6}')
expect_in() {
    local list=$1 file=$2 what=$3
    grep -qx "$file" <<<"$list" || fail "$what lacks $file"
}
expect_in "$panel_files" ./usr/bin/qx4716fp "the panel package"
expect_in "$panel_files" ./usr/share/applications/qx4716fp.desktop "the panel package"
expect_in "$panel_files" ./usr/share/doc/qx4716fp/user-guide.md "the panel package"
expect_in "$panel_files" ./usr/share/man/man1/qx4716fp.1.gz "the panel package"
expect_in "$panel_files" ./usr/share/doc/qx4716fp/copyright "the panel package"
expect_in "$panel_files" ./usr/share/doc/qx4716fp/changelog.gz "the panel package"
expect_in "$simulator_files" ./usr/bin/qx4716fp-simulated "the simulator package"
expect_in "$simulator_files" ./usr/share/doc/qx4716fp-simulator/copyright "the simulator package"
for size in "${icon_sizes[@]}"; do
    expect_in "$panel_files" "./usr/share/icons/hicolor/${size}x${size}/apps/qx4716fp.png" \
        "the panel package"
done
for lib in libvisa.so libqx2150_64.so libqx4716_64.so; do
    grep -q "^\./usr/lib/.*qx4716fp/$lib\$" <<<"$simulator_files" ||
        fail "the simulator package lacks $lib"
    if grep -q "/$lib\$" <<<"$panel_files"; then fail "the panel package carries $lib"; fi
done

# apt would install both together on this machine (nothing is installed here).
apt-get install --simulate "$panel_deb" "$simulator_deb" >"$packages_dir/apt-simulate.log" 2>&1 ||
    { cat "$packages_dir/apt-simulate.log"; fail "apt cannot install the packages"; }
echo "verify-package: apt resolves the packages' dependencies"

# ---- Unpacked into a temporary root ----
root=$(mktemp -d "${TMPDIR:-/tmp}/qx4716fp-verify.XXXXXX")
program_pid=""
trap 'x11_end_all "$program_pid" "$root"' EXIT
dpkg-deb -x "$panel_deb" "$root"
dpkg-deb -x "$simulator_deb" "$root"
echo "verify-package: unpacked into $root"

program=$root/usr/bin/qx4716fp
launcher=$root/usr/bin/qx4716fp-simulated
desktop=$root/usr/share/applications/qx4716fp.desktop
gzip -t "$root/usr/share/man/man1/qx4716fp.1.gz" "$root/usr/share/doc/qx4716fp/changelog.gz" ||
    fail "a compressed document is damaged"
zcat "$root/usr/share/doc/qx4716fp/changelog.gz" | head -n 1 | grep -q "^qx4716fp (" ||
    fail "the changelog does not name the package"
grep -q '^License: Expat' "$root/usr/share/doc/qx4716fp/copyright" ||
    fail "the copyright file names no licence"
grep -qx 'Exec=qx4716fp' "$desktop" || fail "the desktop entry does not start qx4716fp"
grep -qx 'Icon=qx4716fp' "$desktop" || fail "the desktop entry names another icon"
desktop-file-validate "$desktop" || fail "the desktop entry is not valid"
for size in "${icon_sizes[@]}"; do
    file "$root/usr/share/icons/hicolor/${size}x${size}/apps/qx4716fp.png" |
        grep -q "PNG image data, $size x $size," || fail "the ${size}x$size icon has another size"
done

# No run path of any unpacked binary may name the working folder (an empty entry) or a folder
# relative to it; every binary binds at load time, so a platform of another version is refused
# at start.
bash scripts/check-runpaths.sh "$root" >"$packages_dir/runpaths.log" ||
    { cat "$packages_dir/runpaths.log"; fail "a run path in the packages is empty or relative"; }
grep -c ' ok$' "$packages_dir/runpaths.log" | sed 's/^/verify-package: run paths checked: /'
while IFS= read -r -d '' elf; do
    # Only ELF files bind; the simulated platform's launcher is a shell script.
    [ "$(head -c 4 "$elf")" = $'\x7fELF' ] || continue
    [[ $(readelf -d "$elf") == *BIND_NOW* ]] || fail "$elf does not bind at load time"
done < <(find "$root" -type f \( -path '*/bin/*' -o -name '*.so*' \) -print0)
# The plain program looks for the platform in the system's folders only: on this machine, which
# has none of the maker's libraries, they stay unresolved instead of coming from the simulator.
if readelf -d "$program" | grep -E 'R(UN)?PATH' | grep -q 'qx4716fp'; then
    fail "the program's run path reaches the simulated platform's folder"
fi
linked=$(env -u LD_LIBRARY_PATH ldd "$program" || true)
while read -r line; do
    case "$line" in
    *"=> $root/"*) fail "the plain program finds the simulated platform: $line" ;;
    esac
done < <(grep -E 'lib(visa|qx2150_64|qx4716_64)\.so' <<<"$linked")
echo "verify-package: the plain program does not reach the simulated platform"

# The launcher's program finds every library, the platform ones inside the unpacked root.
platform_dir=$(dirname "$(find "$root/usr/lib" -path '*/qx4716fp/libvisa.so*' | head -n 1)")
linked=$(env LD_LIBRARY_PATH="$platform_dir" ldd "$program")
if grep -q 'not found' <<<"$linked"; then
    fail "unresolved libraries: $(grep 'not found' <<<"$linked")"
fi
platform_linked=$(grep -E 'lib(visa|qx2150_64|qx4716_64)\.so' <<<"$linked") ||
    fail "the program links no platform library"
while read -r line; do
    case "$line" in
    *"=> $root/"*) ;;
    *) fail "a platform library is found outside the unpacked root: $line" ;;
    esac
done <<<"$platform_linked"
echo "verify-package: with the launcher's library path the platform resolves inside the root:"
while read -r line; do echo "    $line"; done <<<"$platform_linked"
version=$(env -u DISPLAY -u LD_LIBRARY_PATH "$launcher" --version) ||
    fail "qx4716fp-simulated --version failed"
grep -q '^VISA library: Simulated' <<<"$version" ||
    fail "the launcher's program does not run on the simulated platform: $version"
echo "verify-package: qx4716fp-simulated --version (no display):"
while read -r line; do echo "    $line"; done <<<"$version"

# ---- Started from there ----
x11_start 1280x1024
mkdir -p "$root/home" "$root/run"
chmod 700 "$root/run"

start_program() {
    env -u LD_LIBRARY_PATH -u ALLUSERSPROFILE -u QX_SIM_SYSTEM HOME="$root/home" \
        XDG_CONFIG_HOME="$root/home/.config" XDG_RUNTIME_DIR="$root/run" QT_QPA_PLATFORM=xcb \
        "$launcher" >"$root/program.log" 2>&1 &
    program_pid=$!
}

show_log() {
    echo "--- windows:" >&2
    x11_titles >&2 || true
    echo "--- program output:" >&2
    cat "$root/program.log" >&2
}

# Closes the main window $1 as its title-bar button would, answers Yes, and expects status 0.
close_program() {
    python3 scripts/x11-close-window.py "$1"
    x11_wait_window "$exit_title" >/dev/null || { show_log; fail "no exit question"; }
    x11_click_widget "$exit_title" "push button" "Yes" || { show_log; fail "no \"Yes\" button"; }
    local status=0
    for _ in $(seq 100); do
        kill -0 "$program_pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$program_pid" 2>/dev/null; then
        show_log
        fail "the program did not end after Yes"
    fi
    wait "$program_pid" || status=$?
    program_pid=""
    [ "$status" -eq 0 ] || { show_log; fail "the program ended with status $status"; }
    echo "verify-package: closed; the program ended with status 0"
}

# A card of the simulated platform: Auto Find searches the unpacked libraries' default system.
echo "verify-package: starting $launcher on display $DISPLAY"
start_program
x11_wait_window "$ask_title" >/dev/null || { show_log; fail "no connection question"; }
echo "verify-package: the connection question \"$ask_title\" is shown"
x11_click_widget "$ask_title" "push button" "Auto Find" || { show_log; fail "no \"Auto Find\""; }
# The selection dialog shares its title with the question box; its OK button tells them apart.
/usr/bin/python3 scripts/x11-widgets.py find "$ask_title" "push button" "OK" 30 >/dev/null ||
    { show_log; fail "Auto Find showed no selection of simulated cards"; }
# The default system's VXI carrier in slot 3 holds counter cards as FC 1 and FC 3; FC 3 is the
# only position of that name in the tree.
x11_click_widget "$ask_title" "*" "FC 3" || { show_log; fail "no card FC 3 to select"; }
x11_click_widget "$ask_title" "push button" "OK" || { show_log; fail "no OK"; }
main_window=$(x11_wait_window "$main_title") || { show_log; fail "no main window for FC 3"; }
for line in "Slot 3" "FC 3"; do
    /usr/bin/python3 scripts/x11-widgets.py find "$main_title" label "$line" 10 >/dev/null ||
        { show_log; fail "the main window's header lacks \"$line\""; }
done
echo "verify-package: Auto Find listed the simulated cards; the main window shows Slot 3, FC 3"
close_program "$main_window"

# Demo mode, without any platform call.
start_program
x11_wait_window "$ask_title" >/dev/null || { show_log; fail "no connection question"; }
x11_click_widget "$ask_title" "push button" "Run In Demo Mode" ||
    { show_log; fail "no \"Run In Demo Mode\" button"; }
main_window=$(x11_wait_window "$demo_title") || { show_log; fail "no main window in demo mode"; }
echo "verify-package: \"Run In Demo Mode\" chosen; the main window \"$demo_title\" is shown"
close_program "$main_window"
echo "verify-package: passed"
