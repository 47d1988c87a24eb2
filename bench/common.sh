# shellcheck shell=bash
# Shared by the benchmark scripts (sourced): the median of numbers on standard input, an X
# server of the benchmark's own on a display number that no other server holds, and menus of
# photos.

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR ? v[int((NR + 1) / 2)] : "-") }'; }

# Starts Xvfb and waits until it takes clients; sets DISPLAY, and xvfb (its process id) for the
# caller to end it.
start_xvfb() {
    local n
    DISPLAY=
    for n in $(seq 90 130); do
        [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { DISPLAY=:$n; break; }
    done
    [ -n "$DISPLAY" ] || { echo "no free X display number" >&2; exit 1; }
    export DISPLAY
    Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    # shellcheck disable=SC2034 # the caller ends it
    xvfb=$!
    for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
}

# photo_menus WORK JPEGFLOOR: 257 photos of 12 megapixels in WORK/distinct, each of its own
# content, one in sixteen progressive (made by bench/jpegfloor once), and the menus of 47 and 256
# of them in WORK/distinct47 and WORK/distinct256, the 47th and the 256th as the default picture.
photo_menus() {
    local work=$1 floor=$2 count dir i
    mkdir -p "$work/distinct"
    if [ ! -s "$work/distinct/photo-256.jpg" ]; then
        echo "Making 257 photos in $work/distinct (a few minutes)" >&2
        "$floor" make "$work/distinct" 257 16
    fi
    for count in 47 256; do
        dir=$work/distinct$count
        mkdir -p "$dir"
        {
            printf '../distinct/photo-%d.jpg\r\n' "$count"
            for i in $(seq 0 $((count - 1))); do
                printf 'Program %d\r\n../distinct/photo-%d.jpg\r\n./setup.sh\r\n' "$i" "$i"
                printf '"Installs program %d, a tool for the photos of entry %d."\r\n' "$i" "$i"
            done
        } >"$dir/arun.txt"
    done
}
