# shellcheck shell=bash
# Shell functions (sourced, not run) that start a private X server and drive real windows in it:
# used by verify-package.sh and make-screenshots.sh. Needs Xvfb, xwininfo, xdotool, and for
# finding widgets by name a D-Bus session with the accessibility bus (dbus, at-spi2-core,
# python3-pyatspi). After x11_start, DISPLAY names the server and programs started from the
# caller's shell publish their widgets; x11_stop (or the caller's exit trap) ends it all.

X11_SERVER_PID=""
X11_BUS_PID=""
X11_A11Y_PID=""
X11_WM_PID=""
X11_HELPERS=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# Starts Xvfb on the first free display with one screen of the given size (default 1280x1024).
x11_start() {
    local size=${1:-1280x1024}
    local display_file
    display_file=$(mktemp)
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$display_file" \
        >/dev/null 2>&1 &
    X11_SERVER_PID=$!
    for _ in $(seq 100); do
        [ -s "$display_file" ] && break
        kill -0 "$X11_SERVER_PID" 2>/dev/null || { echo "x11: Xvfb did not start" >&2; return 1; }
        sleep 0.1
    done
    DISPLAY=":$(tr -d '\n' <"$display_file")"
    export DISPLAY
    rm -f "$display_file"
    [ "$DISPLAY" != ":" ] || { echo "x11: Xvfb named no display" >&2; return 1; }
    x11_start_accessibility
}

# A private D-Bus session and its accessibility bus, so that the toolkit publishes every widget
# with its role, text and place (QT_LINUX_ACCESSIBILITY_ALWAYS_ON) for x11-widgets.py.
x11_start_accessibility() {
    local bus_file
    bus_file=$(mktemp)
    dbus-daemon --session --fork --nopidfile --print-address=3 --print-pid=4 3>"$bus_file" \
        4>"$bus_file.pid" 2>/dev/null
    DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$bus_file")
    X11_BUS_PID=$(head -n 1 "$bus_file.pid")
    rm -f "$bus_file" "$bus_file.pid"
    export DBUS_SESSION_BUS_ADDRESS QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
    local launcher
    launcher=$(bash "$X11_HELPERS/a11y-bus-launcher.sh") || return 1
    "$launcher" --launch-immediately >/dev/null 2>&1 &
    X11_A11Y_PID=$!
    # The programs look the accessibility bus up when they start: wait until it answers.
    for _ in $(seq 50); do
        /usr/bin/python3 "$X11_HELPERS/x11-widgets.py" tree >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    echo "x11: the accessibility bus did not start" >&2
    return 1
}

# A window manager (openbox), so that captured windows carry their title bars and icons as on a
# desktop. Optional: without one the windows are bare, and everything else works the same.
x11_start_window_manager() {
    openbox --sm-disable >/dev/null 2>&1 &
    X11_WM_PID=$!
    for _ in $(seq 50); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
        sleep 0.1
    done
    echo "x11: the window manager did not start" >&2
    return 1
}

x11_stop() {
    if [ -n "$X11_WM_PID" ]; then
        kill "$X11_WM_PID" 2>/dev/null || true
        wait "$X11_WM_PID" 2>/dev/null || true
        X11_WM_PID=""
    fi
    if [ -n "$X11_A11Y_PID" ]; then
        kill "$X11_A11Y_PID" 2>/dev/null || true
        wait "$X11_A11Y_PID" 2>/dev/null || true
        X11_A11Y_PID=""
    fi
    if [ -n "$X11_BUS_PID" ]; then
        kill "$X11_BUS_PID" 2>/dev/null || true
    fi
    X11_BUS_PID=""
    if [ -n "$X11_SERVER_PID" ]; then
        kill "$X11_SERVER_PID" 2>/dev/null || true
        wait "$X11_SERVER_PID" 2>/dev/null || true
        X11_SERVER_PID=""
    fi
}

# For a caller's exit trap: ends the program whose process id is $1 (none when empty), the X
# session, and removes the folders that follow. Trap it in single quotes, so that the program's id
# is read when the trap runs: trap 'x11_end_all "$program_pid" "$work"' EXIT
x11_end_all() {
    local pid=$1
    shift
    if [ -n "$pid" ]; then
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
    x11_stop
    rm -rf "$@"
}

# Prints the id of the mapped top-level window whose title is exactly $1, waiting up to $2 seconds
# (default 30). Fails when no such window appeared.
x11_wait_window() {
    local title=$1 timeout=${2:-30} id
    for _ in $(seq $((timeout * 10))); do
        id=$(xdotool search --onlyvisible --name "^$(x11_regex "$title")\$" 2>/dev/null | tail -n 1 || true)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.1
    done
    echo "x11: no window titled \"$title\" after ${timeout}s" >&2
    return 1
}

# Waits up to $2 seconds (default 30) until no mapped window is titled exactly $1.
x11_wait_window_gone() {
    local title=$1 timeout=${2:-30}
    for _ in $(seq $((timeout * 10))); do
        xdotool search --onlyvisible --name "^$(x11_regex "$title")\$" >/dev/null 2>&1 || return 0
        sleep 0.1
    done
    echo "x11: window \"$title\" still there after ${timeout}s" >&2
    return 1
}

# Escapes the characters of a title that are special in the regular expressions of xdotool.
x11_regex() {
    printf '%s' "$1" | sed 's/[][\\.^$*+?(){}|/]/\\&/g'
}

# The titles of every mapped top-level window, one a line (for diagnostics).
x11_titles() {
    xwininfo -root -tree | sed -n 's/^ *0x[0-9a-f]* "\(.*\)": .*/\1/p'
}

# Gives window $1 the keyboard focus (there is no window manager to do it), then types the keys
# that follow as xdotool key names, one at a time with a pause so the program keeps up.
x11_keys() {
    local id=$1
    shift
    xdotool windowfocus --sync "$id"
    local key
    for key in "$@"; do
        xdotool key --clearmodifiers "$key"
        sleep 0.15
    done
}

# Clicks at window-relative position ($2, $3) of window $1.
x11_click() {
    xdotool mousemove --window "$1" --sync "$2" "$3" click 1
    sleep 0.2
}

# Clicks the widget with role $2 and text $3 in the window titled $1 (see x11-widgets.py).
x11_click_widget() {
    local centre
    centre=$(/usr/bin/python3 "$X11_HELPERS/x11-widgets.py" find "$1" "$2" "$3") || return 1
    # shellcheck disable=SC2086
    xdotool mousemove --sync $centre click 1
    sleep 0.3
}

# Geometry of window $1 as "X Y WIDTH HEIGHT" in root coordinates.
x11_geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
        /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}'
}
