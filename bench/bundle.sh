#!/usr/bin/env bash
# Measures what a bundle made by tavelin-bundle costs at start-up against the same program run
# with the machine's own Qt, on the same menu (the demo): the time from start until the window
# maps with the caches warm, and on a cold start (page cache dropped) that time and the bytes
# read from disk, in all and from the menu's folder (the stick) alone.
#
#   bash bench/bundle.sh [RUNS]    warm start-ups per figure, of which the median is shown
#
# Builds a Release copy in build-bench/ as bench/run.sh does. Dropping the page cache needs
# root; without it the cold figures are left out.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
runs=${1:-9}
work=${TAVELIN_BENCH_DIR:-/tmp/tavelin-bench}/bundle
build=${TAVELIN_BENCH_BUILD_DIR:-$root/build-bench}

bash scripts/setup-debian.sh
if ! dpkg-query -W -f='${Status}' libx11-dev 2>/dev/null | grep -q 'install ok installed'; then
    sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
        libx11-dev >/dev/null
fi
echo "Building (Release) in $build" >&2
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTAVELIN_BUILD_BENCH=ON -DTAVELIN_WERROR=ON \
    >/dev/null
cmake --build "$build" -j"$(nproc)" --target tavelin waitmap >/dev/null
tavelin=$build/app/tavelin
waitmap=$build/bench/waitmap

stick="$work/Démo stick"
rm -rf "$work"
mkdir -p "$work"
cp -r examples/demo "$stick"
bash "$build/app/tavelin-bundle" "$stick" | tail -n 1 >&2
chmod -R a-x+X "$stick"
bundle_mb=$(du -sb "$stick/.tavelin" | awk '{ printf "%.1f", $1 / 1e6 }')

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR ? v[int((NR + 1) / 2)] : "-") }'; }

display=
for n in $(seq 90 130); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { display=:$n; break; }
done
[ -n "$display" ] || { echo "no free X display number" >&2; exit 1; }
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true' EXIT
export DISPLAY=$display
unset QT_QPA_PLATFORM
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

# The installed program runs in the menu's folder; the bundle, as a desktop starts it, with
# "sh autorun.sh" from elsewhere.
start_installed() { (cd "$stick" && "$waitmap" "Tavelin v1.0" 300 "$tavelin" 2>/dev/null); }
start_bundle() { (cd / && "$waitmap" "Tavelin v1.0" 300 sh "$stick/autorun.sh" 2>/dev/null); }

warm() { # how: milliseconds, the median of $runs after one run that warms the caches
    local i out times=()
    for i in $(seq 0 "$runs"); do
        out=$("start_$1")
        [ "$i" -eq 0 ] || times+=("${out% *}")
    done
    printf '%s\n' "${times[@]}" | median
}

# cold how: "milliseconds MB-read-in-all MB-read-from-the-stick" for one start with the page
# cache dropped. In all: the kernel's count of bytes read from block devices (other processes'
# reads included, so an upper bound); from the stick: what of its files the start left in the
# page cache.
cold() {
    local before after out
    sync
    echo 3 >/proc/sys/vm/drop_caches
    before=$(awk '/^pgpgin / { print $2 }' /proc/vmstat)
    out=$("start_$1")
    after=$(awk '/^pgpgin / { print $2 }' /proc/vmstat)
    local stick_bytes
    stick_bytes=$(find "$stick" -type f -print0 | xargs -0 fincore -b -n -o RES |
        awk '{ s += $1 } END { print s }')
    printf '%s %.1f %.1f\n' "${out% *}" "$(((after - before) * 1024))e-6" "${stick_bytes}e-6"
}

echo "Measuring, $runs warm runs each (load average: $(cut -d' ' -f1-3 /proc/loadavg))" >&2
installed_warm=$(warm installed)
bundle_warm=$(warm bundle)
installed_cold="- - -"
bundle_cold="- - -"
if [ -w /proc/sys/vm/drop_caches ]; then
    installed_cold=$(cold installed)
    bundle_cold=$(cold bundle)
else
    echo "Cannot drop the page cache here (needs root): no cold figures" >&2
fi

echo
echo "Demo menu (8 entries); the bundle: $bundle_mb MB; load average after the run:" \
    "$(cut -d' ' -f1-3 /proc/loadavg)"
echo
row() { printf '| %-30s | %-9s | %-9s | %-17s | %-17s |\n' "$@"; }
row "program" "warm" "cold" "read, in all" "read from stick"
row "------------------------------" "---------" "---------" "-----------------" \
    "-----------------"
read -r ims iall istick <<<"$installed_cold"
read -r bms ball bstick <<<"$bundle_cold"
row "tavelin, the machine's Qt" "$installed_warm ms" "$ims ms" "$iall MB" "$istick MB"
row "bundle, sh autorun.sh" "$bundle_warm ms" "$bms ms" "$ball MB" "$bstick MB"
echo
awk -v b="$bundle_warm" -v i="$installed_warm" \
    'BEGIN { printf "Warm start of the bundle: %.2f x the installed program'"'"'s (goal 1.2 x)\n", b / i }'
