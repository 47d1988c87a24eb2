#!/usr/bin/env bash
# Takes docs/screenshot.png, the picture in the README: the demo menu (examples/demo) in a real
# window on an X server of its own (Xvfb), with the pointer resting on the second icon. Run it
# again whenever the window's look changes; the file holds no dates, so the same window gives the
# same bytes.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh
build=${TAVELIN_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target tavelin
binary=$(cd "$build" && pwd)/app/tavelin
output=$PWD/docs/screenshot.png
mkdir -p docs

work=$(mktemp -d)
pids=()
# Ends the menu before its X server, so that it does not report the server's end.
finish() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap finish EXIT

# Runs a check again and again until it holds, for at most ten seconds.
wait_for() {
    local deadline=$((SECONDS + 10))
    until "$@"; do
        if ((SECONDS >= deadline)); then
            echo "screenshot.sh: gave up waiting for: $*" >&2
            return 1
        fi
        sleep 0.1
    done
}

# Xvfb takes the first free display itself and writes its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
wait_for test -s "$work/display"
DISPLAY=":$(cat "$work/display")"
export DISPLAY
unset QT_QPA_PLATFORM WAYLAND_DISPLAY XAUTHORITY

(cd examples/demo && exec "$binary") &
pids+=($!)
window=$(timeout 10 xdotool search --sync --onlyvisible --name '^Tavelin v1\.0$' | head -n 1) || true
[ -n "$window" ] || { echo "screenshot.sh: the window did not appear" >&2; exit 1; }

# INSTALL shows once the hovered entry is on the screen: near its top-left corner the button's
# face covers the black preview panel.
install_shown() {
    local pixel
    pixel=$(import -silent -window "$window" -crop 1x1+565+494 txt:-)
    [[ $pixel != *'#000000'* ]]
}

# The second icon is 40 pixels square at (10, 79) in the window.
xdotool mousemove --window "$window" 30 99
wait_for install_shown
import -silent -window "$window" -define png:exclude-chunks=date,time "$output"
echo "Wrote $output"
