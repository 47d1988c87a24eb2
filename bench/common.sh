# shellcheck shell=bash
# Shared by the benchmark scripts (sourced): the median of numbers on standard input, and an X
# server of the benchmark's own on a display number that no other server holds.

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
