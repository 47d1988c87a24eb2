#!/usr/bin/env bash
# Measures how fast a stick or disc opens its menu against the same menu opened by the installed
# tavelin, on media that read as slowly as real ones, the medium cold and the machine warm.
#
#   bash bench/stick.sh [--shared] [ROUNDS]    (as root; ROUNDS: 9 unless given)
#
# The menu: 12 entries, a folder per program with a 256 x 256 PNG icon and an installer script,
# and a 1024 x 768 JPEG default picture. The stick: that folder made into a stick by
# scripts/make-stick.sh, or with --shared by tavelin-bundle from a Release build (the program on
# the machine's shared Qt, as the Debian package makes it). Either lies in an ext4 image,
# without an execute bit, on a loop device mounted read-only. Two models of the medium, each set
# with the blkio cgroup's throttle on the loop device (cgroup v1; io.max on v2) and the device's
# read-ahead:
#   USB 2 stick   30 MB/s, 1000 reads a second, read-ahead 128 KiB
#   disc          10 MB/s,   40 reads a second, read-ahead 256 KiB
# Each round remounts the medium, so nothing of it is cached, then starts the installed tavelin
# in the menu's folder (from the build, whose libraries the machine has cached), remounts again,
# and starts "sh autorun.sh" from /; the rounds interleave the two so that the machine's other
# load falls on both alike. Printed: the medians, in milliseconds from start until the window
# maps (bench/waitmap), the stick's against the installed one's, and the megabytes read from the
# medium (its device's count) by each. TAVELIN_BENCH_BUNDLE names another tavelin-bundle for
# --shared, an older one to compare with.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
[ "$(id -u)" -eq 0 ] || { echo "bench/stick.sh: run as root (loop device, cgroup, mount)" >&2; exit 1; }
shared=false
[ "${1:-}" = --shared ] && { shared=true; shift; }
rounds=${1:-9}
work=${TAVELIN_BENCH_DIR:-/tmp/tavelin-bench}/stick
build=${TAVELIN_BENCH_BUILD_DIR:-$root/build-bench}

bash scripts/setup-debian.sh
for p in libx11-dev imagemagick e2fsprogs; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' ||
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$p" >/dev/null
done
echo "Building (Release) in $build" >&2
nice -n 10 cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTAVELIN_BUILD_BENCH=ON \
    -DTAVELIN_WERROR=ON >/dev/null
nice -n 10 cmake --build "$build" -j2 --target tavelin waitmap >/dev/null
tavelin=$build/app/tavelin
waitmap=$build/bench/waitmap

# The menu. Fractal noise compresses as photographs do, so the pictures weigh what real ones
# weigh: the default picture a photograph (125 kB), each icon a shaded ground with a picture in
# it (about 58 kB), as application icons are drawn.
menu=$work/menu
rm -rf "$work"
mkdir -p "$menu"
convert -size 1024x768 -seed 1 plasma:tan-steelblue -quality 85 "$menu/welcome.jpg"
echo welcome.jpg >"$menu/arun.txt"
for i in $(seq -w 1 12); do
    mkdir "$menu/program$i"
    convert -size 256x256 radial-gradient:"hsl($((10#$i * 30)),70%,45%)-#f8f0e8" \
        \( -size 144x144 -seed "$i" plasma: \) -geometry +56+56 -composite -depth 8 -strip \
        "PNG24:$menu/program$i/icon.png"
    printf '#!/bin/sh\necho "Program %s setup"\n' "$i" >"$menu/program$i/setup.sh"
    printf 'Program %s\nprogram%s/icon.png\nsh ./program%s/setup.sh\n"The program numbered %s."\n' \
        "$i" "$i" "$i" "$i" >>"$menu/arun.txt"
done
if $shared; then
    bash "${TAVELIN_BENCH_BUNDLE:-$build/app/tavelin-bundle}" --program "$tavelin" "$menu" |
        tail -n 1 >&2
    kind="tavelin-bundle (the machine's shared Qt)"
else
    bash scripts/make-stick.sh "$menu" | tail -n 1 >&2
    kind="scripts/make-stick.sh (Qt linked in)"
fi
chmod -R a-x+X "$menu"
stick_mb=$(du -sb --exclude=program* --exclude=welcome.jpg "$menu" | awk '{ printf "%.1f", $1 / 1e6 }')

image=$work/medium.img
mnt=$work/mnt
cgroup=
loop=
xvfb=
cleanup() {
    [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
    mountpoint -q "$mnt" && umount "$mnt"
    [ -z "$loop" ] || losetup -d "$loop" || true
    [ -z "$cgroup" ] || rmdir "$cgroup" 2>/dev/null || true
}
trap cleanup EXIT
truncate -s 200M "$image"
mkfs.ext4 -q -F -d "$menu" "$image"
mkdir -p "$mnt"
# Direct I/O: the image file's own pages in this machine's cache would make the medium warm.
loop=$(losetup --find --show --direct-io=on "$image")
device=$(cat "/sys/block/$(basename "$loop")/dev")

# The throttle applies to the processes in the cgroup: each start moves itself in.
if [ -d /sys/fs/cgroup/blkio ]; then
    cgroup=/sys/fs/cgroup/blkio/tavelin-stick-bench
    mkdir -p "$cgroup"
    throttle() { # bytes-per-second reads-per-second
        echo "$device $1" >"$cgroup/blkio.throttle.read_bps_device"
        echo "$device $2" >"$cgroup/blkio.throttle.read_iops_device"
    }
else
    cgroup=/sys/fs/cgroup/tavelin-stick-bench
    echo +io >/sys/fs/cgroup/cgroup.subtree_control 2>/dev/null || true
    mkdir -p "$cgroup"
    throttle() { echo "$device rbps=$1 riops=$2" >"$cgroup/io.max"; }
fi

# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"
start_xvfb
unset QT_QPA_PLATFORM

medium_read() { awk '{ printf "%.0f\n", $3 * 512 }' "/sys/block/$(basename "$loop")/stat"; }
fresh_medium() {
    mountpoint -q "$mnt" && umount "$mnt"
    mount -o ro "$loop" "$mnt"
}
# start how: "milliseconds bytes-read" for one start from a cold medium.
start() {
    local before out
    fresh_medium
    before=$(medium_read)
    if [ "$1" = installed ]; then
        out=$(cd "$mnt" && sh -c 'echo $$ >"$1/cgroup.procs"; shift; exec "$@"' - "$cgroup" \
            "$waitmap" "Tavelin v1.0" 300 "$tavelin" 2>/dev/null)
    else
        out=$(cd / && sh -c 'echo $$ >"$1/cgroup.procs"; shift; exec "$@"' - "$cgroup" \
            "$waitmap" "Tavelin v1.0" 300 sh "$mnt/autorun.sh" 2>/dev/null)
    fi
    echo "${out% *} $(($(medium_read) - before))"
}

# model NAME BPS IOPS READAHEAD-KiB: a row of the table.
model() {
    local i out installed=() stick=() installed_read=() stick_read=()
    throttle "$2" "$3"
    blockdev --setra $(($4 * 2)) "$loop"
    # One start of each to warm the machine: the installed program's libraries, the shell's.
    start installed >/dev/null
    start stick >/dev/null
    for i in $(seq "$rounds"); do
        out=$(start installed)
        installed+=("${out% *}")
        installed_read+=("${out#* }")
        out=$(start stick)
        stick+=("${out% *}")
        stick_read+=("${out#* }")
    done
    local im sm ir sr
    im=$(printf '%s\n' "${installed[@]}" | median)
    sm=$(printf '%s\n' "${stick[@]}" | median)
    ir=$(printf '%s\n' "${installed_read[@]}" | median)
    sr=$(printf '%s\n' "${stick_read[@]}" | median)
    printf '| %-10s | %7.0f ms | %7.0f ms | %5.2f x | %7.1f MB | %7.1f MB |\n' "$1" "$im" "$sm" \
        "$(awk -v s="$sm" -v i="$im" 'BEGIN { print s / i }')" \
        "$(awk -v b="$ir" 'BEGIN { print b / 1e6 }')" "$(awk -v b="$sr" 'BEGIN { print b / 1e6 }')"
    echo "  $1, each round (installed, stick): $(paste -d/ <(printf '%s\n' "${installed[@]}") \
        <(printf '%s\n' "${stick[@]}") | tr '\n' ' ')" >&2
}

echo "Stick: $kind, $stick_mb MB beside the menu; $rounds rounds a model (load average:" \
    "$(cut -d' ' -f1-3 /proc/loadavg))" >&2
echo
echo "12-entry menu; the stick made by $kind: $stick_mb MB beside the menu"
echo
echo "| medium     | installed  | stick      | stick/ins | read, ins  | read, stick |"
echo "|------------|------------|------------|-----------|------------|-------------|"
model "USB 2" $((30 * 1000 * 1000)) 1000 128
model "disc" $((10 * 1000 * 1000)) 40 256
echo
echo "Load average after the run: $(cut -d' ' -f1-3 /proc/loadavg)"
