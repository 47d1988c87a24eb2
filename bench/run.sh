#!/usr/bin/env bash
# Measures Tavelin's start-up and memory on menus of 47 and 256 photos, beside the time that
# libjpeg-turbo alone needs to decode the same files on two cores (the floor), the same menu
# decoding every picture in full one after the other, and yad --list showing the same pictures;
# then the hover and thumb-drag handlers. Makes its own photos and menus and prints a table.
# Last, bench/ratio.sh: start-up as a ratio to the in-process limit, on photos of distinct
# content, some progressive.
#
#   bash bench/run.sh [RUNS]    start-ups per figure, of which the median is shown (default 5)
#
# Start-up is timed by bench/waitmap under Xvfb, from the program's start until its window is
# mapped; peak memory is the kernel's count for the ended process. Beyond what the tests need it
# needs djpeg, yad and the X11 headers, which it asks scripts/setup-debian.sh for too. Decoding
# 256 12-megapixel photos in full takes about 12 GB and a minute a run, so that one figure is
# measured only with TAVELIN_BENCH_FULL256=1.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
runs=${1:-5}
work=${TAVELIN_BENCH_DIR:-/tmp/tavelin-bench}
build=${TAVELIN_BENCH_BUILD_DIR:-$root/build-bench}

bash scripts/setup-debian.sh libjpeg-turbo-progs yad libx11-dev

echo "Building (Release) in $build" >&2
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTAVELIN_BUILD_BENCH=ON -DTAVELIN_WERROR=ON \
    >/dev/null
cmake --build "$build" -j"$(nproc)" --target tavelin tavelin-full-decode bench_handlers waitmap \
    jpegfloor >/dev/null
tavelin=$build/app/tavelin
full=$build/bench/tavelin-full-decode
waitmap=$build/bench/waitmap

# Photos: eight of each size, made once, each linked under 256 names so that every entry has a
# path of its own. Plasma with noise compresses like a photo (about 3.5 MB for 12 megapixels).
mkdir -p "$work/photos"
make_photos() { # name size
    local name=$1 size=$2 i w h
    w=${size%x*}
    h=${size#*x}
    for i in 0 1 2 3 4 5 6 7; do
        [ -s "$work/photos/$name$i.jpg" ] && continue
        echo "Making $work/photos/$name$i.jpg" >&2
        convert -size "$((w / 4))x$((h / 4))" -seed "$i" plasma:fractal -resize "${size}!" \
            -seed "$i" -attenuate 0.35 +noise Gaussian -sampling-factor 2x2 -quality 92 \
            "$work/photos/$name$i.jpg"
    done
    for i in $(seq 0 255); do
        ln -f "$work/photos/$name$((i % 8)).jpg" "$work/photos/$name-$i.jpg"
    done
    ln -f "$work/photos/${name}0.jpg" "$work/photos/$name-default.jpg"
}
make_photos big 4000x3000
make_photos small 640x480

make_menu() { # name count
    local name=$1 count=$2 dir=$work/$1$2 i
    mkdir -p "$dir"
    {
        printf '../photos/%s-default.jpg\r\n' "$name"
        for i in $(seq 0 $((count - 1))); do
            printf 'Program %d\r\n../photos/%s-%d.jpg\r\n./setup.sh\r\n' "$i" "$name" "$i"
            printf '"Installs program %d, a tool for the photos of entry %d."\r\n' "$i" "$i"
        done
    } >"$dir/arun.txt"
}
for name in big small; do
    make_menu "$name" 47
    make_menu "$name" 256
done
# The same 47 entries without pictures: what the window itself costs.
mkdir -p "$work/none47"
awk 'NR == 1 || (NR - 1) % 4 == 2 { print "\r"; next } { print }' "$work/small47/arun.txt" \
    >"$work/none47/arun.txt"

# The paths that a menu decodes: its default picture and every entry's picture.
pictures_of() {
    awk 'NR == 1 || (NR - 1) % 4 == 2 { sub(/\r$/, ""); print }' "$work/$1/arun.txt"
}

# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"
start_xvfb
trap 'kill "$xvfb" 2>/dev/null || true' EXIT
export QT_QPA_PLATFORM=xcb

# startup TITLE MENU PROGRAM [ARGUMENT...]: "milliseconds peakMB", medians of $runs after one
# run that warms the caches.
startup() {
    local title=$1 menu=$2 times=() peaks=() out i
    shift 2
    for i in $(seq 0 "$runs"); do
        out=$(cd "$work/$menu" && "$waitmap" "$title" 300 "$@" 2>/dev/null) || {
            echo "failed"
            return
        }
        [ "$i" -eq 0 ] && continue
        times+=("${out% *}")
        peaks+=("${out#* }")
    done
    printf '%s %s\n' "$(printf '%s\n' "${times[@]}" | median)" \
        "$(printf '%s\n' "${peaks[@]}" | awk '{ print $1 / 1024 }' | median | xargs printf '%.0f')"
}

# floor MENU SCALE: milliseconds for djpeg to decode the menu's pictures at SCALE, two at a time.
floor_ms() {
    local menu=$1 scale=$2 times=() i start
    for i in $(seq 0 "$runs"); do
        start=$(date +%s%N)
        (cd "$work/$menu" && pictures_of "$menu" |
            xargs -P2 -n1 djpeg -scale "$scale" -outfile /dev/null)
        [ "$i" -eq 0 ] && continue
        times+=("$((($(date +%s%N) - start) / 1000000))")
    done
    printf '%s\n' "${times[@]}" | median
}

yad_list() { # MENU: yad showing the menu's pictures, names and descriptions
    local menu=$1 rows=() i
    for i in $(seq 0 46); do
        rows+=("../photos/${menu%47}-$i.jpg" "Program $i"
            "Installs program $i, a tool for the photos of entry $i.")
    done
    startup "yad peer" "$menu" yad --list --title="yad peer" --width=640 --height=520 \
        --column=Picture:IMG --column=Name --column=Description "${rows[@]}"
}

echo "Measuring, $runs runs each (load average: $(cut -d' ' -f1-3 /proc/loadavg))" >&2
declare -A ours fulls floors
for menu in big47 big256 small47 small256; do
    # The scale at which the menu decodes them: a quarter of 4000 x 3000 is the first that is
    # at least 513 x 393; 640 x 480 is decoded whole.
    scale=1/4
    [ "${menu#small}" != "$menu" ] && scale=8/8
    echo "  $menu" >&2
    floors[$menu]="$(floor_ms "$menu" "$scale") $scale"
    ours[$menu]=$(startup "Tavelin v1.0" "$menu" "$tavelin")
    if [ "$menu" = big256 ] && [ "${TAVELIN_BENCH_FULL256:-0}" != 1 ]; then
        fulls[$menu]="not-run -"
    else
        fulls[$menu]=$(startup "Tavelin v1.0" "$menu" "$full")
    fi
done
echo "  no pictures" >&2
none=$(startup "Tavelin v1.0" none47 "$tavelin")
echo "  yad --list" >&2
yad47=$(yad_list small47)
yadbig=$(yad_list big47)
echo "  hover and drag" >&2
handlers=$(cd "$work" && QT_QPA_PLATFORM=offscreen "$build/bench/bench_handlers" big256 200)

echo
echo "Machine: $(lscpu | sed -n 's/^Model name: *//p'), $(nproc) cores," \
    "$(awk '/MemTotal/ { printf "%.0f GB", $2 / 1048576 }' /proc/meminfo);" \
    "load average after the run: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
row() { printf '| %-22s | %-13s | %-18s | %-18s | %-26s |\n' "$@"; }
row "menu" "decode floor" "Tavelin" "decoding in full" "goal"
row "----------------------" "-------------" "------------------" "------------------" \
    "--------------------------"
for menu in big47 big256 small47 small256; do
    read -r floor scale <<<"${floors[$menu]}"
    read -r ms mb <<<"${ours[$menu]}"
    read -r fms fmb <<<"${fulls[$menu]}"
    case $menu in
    big47) goal="$(awk -v f="$floor" 'BEGIN { printf "%.0f", 1.3 * (f + 60) }') ms, 110 MB" ;;
    big256) goal="$(awk -v f="$floor" 'BEGIN { printf "%.0f", 1.3 * f }') ms, 320 MB" ;;
    small47) goal="$(awk -v t="${yad47% *}" -v m="${yad47#* }" \
        'BEGIN { printf "%.0f ms, %.0f MB (half of yad)", t / 2, m / 2 }')" ;;
    *) goal= ;;
    esac
    size=4000x3000
    [ "${menu#small}" != "$menu" ] && size=640x480
    full="$fms ms, $fmb MB"
    [ "$fms" = not-run ] && full="not run"
    row "${menu##*[a-z]} x $size JPEG" "$floor ms ($scale)" "$ms ms, $mb MB" "$full" "$goal"
done
row "47 entries, no pictures" "" "${none% *} ms, ${none#* } MB" "" ""
row "47 x 640x480, yad --list" "" "${yad47% *} ms, ${yad47#* } MB" "" ""
row "47 x 4000x3000, yad" "" "${yadbig% *} ms, ${yadbig#* } MB" "" ""
echo
read -r hover drag first <<<"$handlers"
echo "256 entries of 4000x3000, offscreen, medians: hover to preview repainted $hover ms (goal 8);" \
    "thumb-drag step to strip repainted $drag ms (goal 2); the step that cancels a selection" \
    "and reads the default picture again $first ms"

echo
bash "$(dirname "$0")/ratio.sh" "$runs"
