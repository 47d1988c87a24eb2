#!/usr/bin/env bash
# Start-up of the Windows build under Wine beside the Linux build, on the demo menu
# (examples/demo) and on the 47-photo menu of bench/ratio.sh (12-megapixel JPEGs): the median
# milliseconds from the program's start until its window is mapped, timed by bench/waitmap under
# Xvfb, over RUNS starts after one that warms the caches.
#
#   bash bench/windows.sh [RUNS]    (default 5)
#
# Needs build-windows/tavelin.exe and the Wine prefix that scripts/check-windows.sh makes
# (TAVELIN_WINDOWS_BUILD_DIR names another Windows build), and a Linux build in build-bench.
# Under Wine the figure is given twice: with the Wine server already running, as on a desktop
# where another Windows program runs, and cold, where every start brings up Wine itself.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
runs=${1:-5}
windows=$(realpath -m "${TAVELIN_WINDOWS_BUILD_DIR:-build-windows}")
build=${TAVELIN_BENCH_BUILD_DIR:-$root/build-bench}
exe=$windows/tavelin.exe
export WINEPREFIX=$windows/wine/prefix WINEDEBUG=-all
[ -f "$exe" ] && [ -d "$WINEPREFIX" ] || { echo "run scripts/check-windows.sh first" >&2; exit 1; }

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTAVELIN_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target tavelin waitmap jpegfloor >/dev/null
waitmap=$build/bench/waitmap
work=${TAVELIN_BENCH_DIR:-/tmp/tavelin-bench}

# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"
photo_menus "$work" "$build/bench/jpegfloor"
start_xvfb
trap 'wineserver -k 2>/dev/null || true; kill "$xvfb" 2>/dev/null || true' EXIT

# startup MENU PREPARE PROGRAM [ARGUMENT...]: the median start-up in milliseconds on the menu in
# the folder MENU; PREPARE runs before each start.
startup() {
    local menu=$1 prepare=$2 times=() i out
    shift 2
    for i in $(seq 0 "$runs"); do
        $prepare
        out=$(cd "$menu" && "$waitmap" "Tavelin v1.0" 300 "$@" 2>/dev/null)
        [ "$i" -eq 0 ] || times+=("${out% *}")
    done
    printf '%s\n' "${times[@]}" | median
}
nothing() { :; }
wine_down() { wineserver -k 2>/dev/null || true; wineserver -w; }
wine_up() { wineserver -p 60; }

for menu in examples/demo "$work/distinct47"; do
    linux=$(startup "$menu" nothing "$build/app/tavelin")
    cold=$(startup "$menu" wine_down wine "$exe")
    warm=$(startup "$menu" wine_up wine "$exe")
    printf 'start-up on %s, median of %d (ms): Linux %s; Wine %s, cold %s\n' \
        "$(basename "$menu")" "$runs" "$linux" "$warm" "$cold"
done
