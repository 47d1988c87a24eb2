#!/bin/bash
# The lookup of paths written on Windows, at its worst: menus whose every picture path is found
# only by matching its parts in another letter case, in large folders. Prints, for each menu,
# the CPU time and peak memory of tavelin-check and of the menu (on the offscreen platform, ended
# after a few seconds while it waits in its window, so that its CPU time is the work done).
#
#   bash bench/paths.sh [BUILD]    # BUILD: a build folder with tavelin and tavelin-check (build)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
work=/tmp/tavelin-bench/paths
rm -rf "$work"
mkdir -p "$work"

# Every menu shows the demo's welcome picture.
picture() { cp "$root/examples/demo/welcome.jpg" "$1"; }

# A menu of 256 entries, all with the picture path $2, in folder $1.
menu() {
    {
        printf '%s\r\n' "$2"
        for i in $(seq 256); do
            printf 'Program %s\r\n%s\r\n./setup.sh\r\nDoes things.\r\n' "$i" "$2"
        done
    } >"$1/arun.txt"
}

files() { (cd "$1" && seq "$2" | sed 's/^/file/' | xargs touch); }

# The worst case that was reported: 817 climbs into "X" (there only as "x") and out again,
# beside 2000 files. It has more parts than the lookup matches, so it is taken as written.
mkdir -p "$work/climb-817/x"
picture "$work/climb-817/pic.jpg"
files "$work/climb-817" 2000
menu "$work/climb-817" "$(printf 'X\\..\\%.0s' $(seq 817))PIC.JPG"

# The same at the most parts that are matched: every part found in another letter case.
mkdir -p "$work/climb-127/x"
picture "$work/climb-127/pic.jpg"
files "$work/climb-127" 2000
menu "$work/climb-127" "$(printf 'X\\..\\%.0s' $(seq 127))PIC.JPG"

# 255 folders, one in the other, each with 400 files and found in another letter case.
deep="$work/deep"
mkdir -p "$deep"
folder="$deep"
for _ in $(seq 255); do
    files "$folder" 400
    mkdir "$folder/d"
    folder="$folder/d"
done
picture "$folder/pic.jpg"
menu "$deep" "$(printf 'D/%.0s' $(seq 255))PIC.JPG"

# A folder of 100 000 files whose pictures are named in capitals.
mkdir -p "$work/wide"
picture "$work/wide/pic.jpg"
files "$work/wide" 100000
menu "$work/wide" "PIC.JPG"

printf '| menu | tavelin-check: CPU, peak memory | tavelin: CPU, peak memory |\n|---|---|---|\n'
for name in climb-817 climb-127 deep wide; do
    # Both end with a status of their own (2: the menu has errors; 124: ended by timeout).
    /usr/bin/time -o "$work/check.time" -f '%U %S %M' "$build/check/tavelin-check" \
        "$work/$name" >/dev/null 2>&1 || true
    (cd "$work/$name" && QT_QPA_PLATFORM=offscreen /usr/bin/time -o "$work/menu.time" \
        -f '%U %S %M' timeout 5 "$build/app/tavelin" >/dev/null 2>&1) || true
    check=$(tail -1 "$work/check.time")
    menu=$(tail -1 "$work/menu.time")
    show() { awk '{ printf "%.2f s, %d MB", $1 + $2, $3 / 1024 }' <<<"$1"; }
    printf '| %s | %s | %s |\n' "$name" "$(show "$check")" "$(show "$menu")"
done
