# Shell functions (sourced, not run) that start a private X server and drive real windows in it:
# used by verify-package.sh and make-screenshots.sh. Needs Xvfb, xwininfo, xdotool.
# After x11_start, DISPLAY names the server; x11_stop (or the caller's exit trap) ends it.

X11_SERVER_PID=""

# Starts Xvfb on the first free display with one screen of the given size (default 1280x1024).
x11_start() {
    local size=${1:-1280x1024}
    local display_file
    display_file=$(mktemp)
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$display_file" \
        >/dev/null 2>&1 &
    X11_SERVER_PID=$!
    local i
    for i in $(seq 100); do
        [ -s "$display_file" ] && break
        kill -0 "$X11_SERVER_PID" 2>/dev/null || { echo "x11: Xvfb did not start" >&2; return 1; }
        sleep 0.1
    done
    export DISPLAY=":$(tr -d '\n' <"$display_file")"
    rm -f "$display_file"
    [ "$DISPLAY" != ":" ] || { echo "x11: Xvfb named no display" >&2; return 1; }
}

x11_stop() {
    if [ -n "$X11_SERVER_PID" ]; then
        kill "$X11_SERVER_PID" 2>/dev/null || true
        wait "$X11_SERVER_PID" 2>/dev/null || true
        X11_SERVER_PID=""
    fi
}

# Prints the id of the mapped top-level window whose title is exactly $1, waiting up to $2 seconds
# (default 30). Fails when no such window appeared.
x11_wait_window() {
    local title=$1 timeout=${2:-30} id i
    for i in $(seq $((timeout * 10))); do
        id=$(xdotool search --onlyvisible --name "^$(x11_regex "$title")\$" 2>/dev/null | tail -n 1)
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
    local title=$1 timeout=${2:-30} i
    for i in $(seq $((timeout * 10))); do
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

# Geometry of window $1 as "X Y WIDTH HEIGHT" in root coordinates.
x11_geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
        /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}'
}
