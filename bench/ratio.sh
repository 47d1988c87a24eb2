#!/usr/bin/env bash
# Start-up against the in-process limit: how long Tavelin takes to map its window on menus of 47
# and 256 photos of 12 megapixels, each of its own content, one in sixteen progressive, as a
# ratio to the floor, which is libjpeg-turbo decoding the same files the same way in one process
# on two threads (bench/jpegfloor.cpp) plus the time Tavelin maps the bare window of an empty
# menu. Each round runs the floor, the bare window and every program given, one after the other,
# so that the machine's other load falls on all of them alike; the ratio is taken per round and
# its median, lowest and highest printed, with the median peak memory.
#
#   bash bench/ratio.sh [ROUNDS [PROGRAM...]]    (default 7 rounds, the Release build's tavelin)
#
# Several programs (builds of tavelin) are measured in the same rounds, for comparing them. As
# root, everything runs at nice -20. Needs a Release build with -DTAVELIN_BUILD_BENCH=ON in
# build-bench/ (bench/run.sh makes it, or this script when it is missing).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
rounds=${1:-7}
shift || true
work=${TAVELIN_BENCH_DIR:-/tmp/tavelin-bench}
build=${TAVELIN_BENCH_BUILD_DIR:-$root/build-bench}

if [ ! -x "$build/bench/jpegfloor" ] || [ ! -x "$build/bench/waitmap" ] ||
    [ ! -x "$build/app/tavelin" ]; then
    echo "Building (Release) in $build" >&2
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTAVELIN_BUILD_BENCH=ON \
        -DTAVELIN_WERROR=ON >/dev/null
    cmake --build "$build" -j"$(nproc)" --target tavelin jpegfloor waitmap >/dev/null
fi
floor=$build/bench/jpegfloor
waitmap=$build/bench/waitmap
programs=("$@")
[ ${#programs[@]} -gt 0 ] || programs=("$build/app/tavelin")

# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"
photo_menus "$work" "$floor"
mkdir -p "$work/empty"
: >"$work/empty/arun.txt"

start_xvfb
trap 'kill "$xvfb" 2>/dev/null || true' EXIT
export QT_QPA_PLATFORM=xcb
nice=()
[ "$(id -u)" -ne 0 ] || nice=(nice -n -20)

map() { # MENU PROGRAM: "milliseconds peakKiB" until the window maps
    (cd "$work/$1" && "${nice[@]}" "$waitmap" "Tavelin v1.0" 300 "$2" 2>/dev/null)
}
floor_ms() { # COUNT
    local files=("$work/distinct/photo-$1.jpg") i out
    for i in $(seq 0 $(($1 - 1))); do files+=("$work/distinct/photo-$i.jpg"); done
    local start=$EPOCHREALTIME
    out=$("${nice[@]}" "$floor" decode "${files[@]}")
    [ "${out#* }" = ${#files[@]} ] || { echo "jpegfloor failed" >&2; exit 1; }
    awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", (b - a) * 1000 }'
}

echo "Rounds: $rounds; load average before: $(cut -d' ' -f1-3 /proc/loadavg)" >&2
results=$(mktemp)
# One round unrecorded, to warm the page cache.
for count in 47 256; do
    floor_ms "$count" >/dev/null
    map empty "${programs[0]}" >/dev/null
    for p in "${programs[@]}"; do map "distinct$count" "$p" >/dev/null; done
done
for round in $(seq "$rounds"); do
    for count in 47 256; do
        f=$(floor_ms "$count")
        read -r bare _ <<<"$(map empty "${programs[0]}")"
        for index in "${!programs[@]}"; do
            read -r ms kib <<<"$(map "distinct$count" "${programs[$index]}")"
            echo "$count $index $f $bare $ms $kib" >>"$results"
        done
    done
    echo "  round $round done" >&2
done
echo "Load average after: $(cut -d' ' -f1-3 /proc/loadavg)" >&2

printf '| %-7s | %-40s | %-9s | %-9s | %-10s | %-22s | %-7s |\n' entries program floor \
    "bare win" Tavelin "ratio: median (range)" "peak"
printf '|---|---|---|---|---|---|---|\n'
for count in 47 256; do
    for index in "${!programs[@]}"; do
        awk -v c="$count" -v i="$index" -v name="${programs[$index]}" '
            function median(a, n,   k, j, t) {
                for (k = 2; k <= n; k++) { t = a[k]; for (j = k - 1; j >= 1 && a[j] > t; j--) a[j + 1] = a[j]; a[j + 1] = t }
                return a[int((n + 1) / 2)]
            }
            $1 == c && $2 == i {
                n++; r[n] = $5 / ($3 + $4); f[n] = $3; b[n] = $4; t[n] = $5; m[n] = $6 / 1024
                lo = (n == 1 || r[n] < lo) ? r[n] : lo; hi = (n == 1 || r[n] > hi) ? r[n] : hi
            }
            END {
                printf "| %-7s | %-40s | %6.0f ms | %6.0f ms | %7.0f ms | %.3f (%.3f-%.3f) | %4.0f MB |\n",
                    c, substr(name, length(name) - 39), median(f, n), median(b, n), median(t, n),
                    median(r, n), lo, hi, median(m, n)
            }' "$results"
    done
done
rm -f "$results"
