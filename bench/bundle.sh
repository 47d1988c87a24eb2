#!/usr/bin/env bash
# Measures what a bundle made by tavelin-bundle costs at start-up against the same program run
# with the machine's own Qt, on the same menu (the demo): the time from start until the window
# maps with the caches warm, and on a cold start (page cache dropped) that time and the bytes
# read from disk, in all and from the menu's folder (the stick) alone.
#
#   bash bench/bundle.sh [RUNS]    warm start-ups per figure, of which the median is shown
#
# Builds a Release copy in build-bench/ as bench/run.sh does. As root, the menu's folder lies in
# a file system image on a loop device, mounted read-only, that reads ahead 128 KiB as the kernel
# does for USB sticks (this machine's own disk may read ahead megabytes, which would read whole
# libraries at once); its bytes read come from the device's own count. Dropping the page cache
# needs root too; without it the cold figures are left out.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
runs=${1:-9}
work=${TAVELIN_BENCH_DIR:-/tmp/tavelin-bench}/bundle
build=${TAVELIN_BENCH_BUILD_DIR:-$root/build-bench}

bash scripts/setup-debian.sh libx11-dev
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

cleanup() {
    [ -z "${xvfb:-}" ] || kill "$xvfb" 2>/dev/null || true
    [ -z "${loop:-}" ] || umount "$work/mnt" || true
}
trap cleanup EXIT
loop=
if [ "$(id -u)" -eq 0 ]; then
    # ext2 rather than FAT, which not every kernel here has; what is read is the same files.
    truncate -s 120M "$work/stick.img"
    mkfs.ext2 -q -F "$work/stick.img"
    mkdir -p "$work/mnt"
    mount -o loop "$work/stick.img" "$work/mnt"
    cp -a "$stick" "$work/mnt/"
    umount "$work/mnt"
    mount -o loop,ro "$work/stick.img" "$work/mnt"
    loop=$(findmnt -n -o SOURCE "$work/mnt")
    blockdev --setra 256 "$loop"
    stick="$work/mnt/Démo stick"
fi

# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"
start_xvfb
unset QT_QPA_PLATFORM

# The installed program runs in the menu's folder; the bundle, as a desktop starts it, with
# "sh autorun.sh" from elsewhere.
start_installed() { (cd "$stick" && "$waitmap" "Tavelin v1.0" 300 "$tavelin" 2>/dev/null); }
start_bundle() { (cd / && "$waitmap" "Tavelin v1.0" 300 sh "$stick/autorun.sh" 2>/dev/null); }

# warm: "median best" milliseconds of the installed program and the bundle, $runs start-ups
# each after one that warms the caches, taken in turns so that the machine's other load falls on
# both alike. The best is the figure least disturbed by that load.
warm() {
    local i out installed=() bundle=()
    for i in $(seq 0 "$runs"); do
        out=$(start_installed)
        [ "$i" -eq 0 ] || installed+=("${out% *}")
        out=$(start_bundle)
        [ "$i" -eq 0 ] || bundle+=("${out% *}")
    done
    printf '%s %s\n' "$(printf '%s\n' "${installed[@]}" | median)" \
        "$(printf '%s\n' "${installed[@]}" | sort -n | head -n 1)"
    printf '%s %s\n' "$(printf '%s\n' "${bundle[@]}" | median)" \
        "$(printf '%s\n' "${bundle[@]}" | sort -n | head -n 1)"
}

# The bytes read from the stick so far: its device's count, or without one, what of its files is
# in the page cache.
stick_read() {
    if [ -n "$loop" ]; then
        awk '{ printf "%.0f\n", $3 * 512 }' "/sys/block/$(basename "$loop")/stat"
    else
        find "$stick" -type f -print0 | xargs -0 fincore -b -n -o RES | awk '{ s += $1 } END { print s }'
    fi
}

# cold how: "milliseconds MB-read-in-all MB-read-from-the-stick" for one start with the page
# cache dropped. In all: the kernel's count of bytes read from block devices, other processes'
# reads included, so an upper bound.
cold() {
    local before after stick_before stick_after out
    sync
    echo 3 >/proc/sys/vm/drop_caches
    before=$(awk '/^pgpgin / { print $2 }' /proc/vmstat)
    stick_before=$([ -n "$loop" ] && stick_read || echo 0)
    out=$("start_$1")
    after=$(awk '/^pgpgin / { print $2 }' /proc/vmstat)
    stick_after=$(stick_read)
    printf '%s %.1f %.1f\n' "${out% *}" "$(((after - before) * 1024))e-6" \
        "$((stick_after - stick_before))e-6"
}

echo "Measuring, $runs warm runs each (load average: $(cut -d' ' -f1-3 /proc/loadavg))" >&2
{
    read -r installed_warm installed_best
    read -r bundle_warm bundle_best
} < <(warm)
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
row() { printf '| %-26s | %-20s | %-9s | %-12s | %-15s |\n' "$@"; }
row "program" "warm (best)" "cold" "read, in all" "read from stick"
row "--------------------------" "--------------------" "---------" "------------" \
    "---------------"
read -r ims iall istick <<<"$installed_cold"
read -r bms ball bstick <<<"$bundle_cold"
row "tavelin, the machine's Qt" "$installed_warm ms ($installed_best ms)" "$ims ms" "$iall MB" \
    "$istick MB"
row "bundle, sh autorun.sh" "$bundle_warm ms ($bundle_best ms)" "$bms ms" "$ball MB" "$bstick MB"
echo
awk -v b="$bundle_warm" -v i="$installed_warm" -v bb="$bundle_best" -v ib="$installed_best" \
    'BEGIN { printf "Warm start of the bundle: %.2f x the installed program'"'"'s, best %.2f x (goal 1.2 x)\n", b / i, bb / ib }'
