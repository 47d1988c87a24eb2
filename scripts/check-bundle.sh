#!/usr/bin/env bash
# Makes a bundle of the demo menu with tavelin-bundle (with --stick: scripts/make-stick.sh, the
# program with Qt linked in), takes every execute bit away from it, and opens it with
# "sh autorun.sh" in fresh roots of older and newer Debian that have never seen Qt: debootstrap's
# minbase plus an X server, the X tools and a font, and nothing of Qt, its libraries or GL. The
# menu folder lies there read-only and noexec, under a path with a blank and non-ASCII letters,
# and the script starts from another folder. Passes when the menu's window maps with no
# error report, with no Qt library from outside the bundle, and INSTALL starts the first entry's
# installer (a shell script without execute permission); and when there is no display, when
# autorun.sh says so in one sentence and fails. Prints the bundle's size.
#
#   bash scripts/check-bundle.sh [--stick] [SUITE]...   Debian suites (default: bullseye bookworm)
#
# Needs root (debootstrap, chroot, mount) and a Debian mirror; takes a few minutes a suite.
# TAVELIN_DEBOOTSTRAP_CACHE names a folder that keeps the downloaded packages for the next run.
set -euo pipefail
cd "$(dirname "$0")/.."
[ "$(id -u)" -eq 0 ] || { echo "check-bundle: run as root" >&2; exit 1; }
bash scripts/setup-debian.sh debootstrap

stick_made_by=tavelin-bundle
if [ "${1:-}" = --stick ]; then
    stick_made_by=make-stick.sh
    shift
else
    build=${TAVELIN_BUILD_DIR:-build}
    [ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$build" -j"$(nproc)" --target tavelin
fi

# The mirror that this machine's apt uses.
mirror=$( (grep -rhoE '(URIs:|deb) +https?://[^ ]+/debian/?( |$)' /etc/apt/sources.list \
    /etc/apt/sources.list.d/ 2>/dev/null || true) | awk '{ print $2; exit }')
mirror=${mirror:-http://deb.debian.org/debian}

suites=("$@")
[ ${#suites[@]} -gt 0 ] || suites=(bullseye bookworm)

work=$(mktemp -d /tmp/tavelin-check-bundle.XXXXXX)
mounts=()
cleanup() {
    local i
    for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do umount -l "${mounts[i]}" || true; done
    rm -rf --one-file-system "$work"
}
trap cleanup EXIT

cache=()
if [ -n "${TAVELIN_DEBOOTSTRAP_CACHE:-}" ]; then
    mkdir -p "$TAVELIN_DEBOOTSTRAP_CACHE"
    cache=(--cache-dir="$(realpath "$TAVELIN_DEBOOTSTRAP_CACHE")")
fi

stick_path="/media/user/Démo stick"
cp -r examples/demo "$work/stick"
echo "== $stick_made_by"
if [ "$stick_made_by" = make-stick.sh ]; then
    bash scripts/make-stick.sh "$work/stick" | tail -n 1
else
    bash "$build/app/tavelin-bundle" "$work/stick" | tail -n 1
fi
chmod -R a-x+X "$work/stick"
if find "$work/stick" -type f -perm /111 | grep -q .; then
    echo "check-bundle: files kept an execute bit" >&2
    exit 1
fi
size=$(du -sh "$work/stick/.tavelin" | cut -f1)

for suite in "${suites[@]}"; do
root=$work/$suite
echo "== debootstrap $suite from $mirror"
debootstrap --variant=minbase "${cache[@]}" --include=xvfb,x11-utils,xdotool,fonts-dejavu-core \
    "$suite" "$root" "$mirror" >"$work/debootstrap.log" ||
    { tail -n 20 "$work/debootstrap.log" >&2; exit 1; }
if chroot "$root" sh -c 'ls /usr/lib/x86_64-linux-gnu/ | grep -qE "^lib(Qt|EGL|OpenGL)"'; then
    echo "check-bundle: the fresh root has Qt or GL libraries" >&2
    exit 1
fi
echo "   C library of the root: $(chroot "$root" sh -c 'ldd --version | head -n 1')"

# The stick, read-only and noexec, as a desktop may mount it; /proc and /dev as every system has
# them.
stick=$root$stick_path
mkdir -p "$stick"
mount --bind "$work/stick" "$stick" && mounts+=("$stick")
mount -o remount,bind,ro,noexec "$stick"
mount -t proc proc "$root/proc" && mounts+=("$root/proc")
mount --bind /dev "$root/dev" && mounts+=("$root/dev")

echo "== sh autorun.sh in the fresh $suite root, without a display"
# shellcheck disable=SC2016 # expanded by the root's shell
if ! chroot "$root" env -i PATH=/usr/bin:/bin HOME=/root LANG=C.UTF-8 STICK="$stick_path" sh -c '
    cd /tmp
    if sh "$STICK/autorun.sh" >/tmp/tavelin.out 2>/tmp/tavelin.err; then
        echo "autorun.sh succeeded without a display" >&2; exit 1
    fi
    cat /tmp/tavelin.err >&2
    [ "$(wc -l </tmp/tavelin.err)" = 1 ] && grep -q "needs a desktop" /tmp/tavelin.err
'; then
    echo "check-bundle: without a display, autorun.sh did not fail with one sentence" >&2
    exit 1
fi

echo "== sh autorun.sh in the fresh $suite root"
# shellcheck disable=SC2016 # expanded by the root's shell
if ! chroot "$root" env -i PATH=/usr/bin:/bin HOME=/root LANG=C.UTF-8 STICK="$stick_path" sh -c '
    Xvfb :7 -screen 0 1024x768x24 -nolisten tcp 2>/dev/null &
    server=$!
    export DISPLAY=:7
    # A loaded machine can take seconds to bring the server up: wait for it, not for a time.
    for _ in $(seq 600); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
    xdpyinfo >/dev/null 2>&1 || { echo "the X server in the root did not start" >&2; exit 1; }
    cd /tmp
    sh "$STICK/autorun.sh" >/tmp/tavelin.out 2>/tmp/tavelin.err &
    menu=$!
    status=1
    for _ in $(seq 150); do
        if xdotool search --name "^Error" >/dev/null; then echo "an error report came up" >&2; break; fi
        if xdotool search --name "^Tavelin v1\.0$" >/dev/null; then status=0; break; fi
        kill -0 $menu 2>/dev/null || { echo "the menu ended" >&2; break; }
        sleep 0.2
    done
    if [ $status = 0 ]; then
        window=$(xdotool search --name "^Tavelin v1\.0$" | head -n 1)
        echo "window $(xwininfo -id "$window" | awk "/Width|Height/ { printf \"%s \", \$2 }")mapped"
        pid=$(xdotool getwindowpid "$window")
        echo "the menu runs on: $(grep -o "/.*/libc\.so\.6" /proc/$pid/maps | sort -u)"
        echo "Qt libraries in the process: $(grep -o "/.*libQt6[A-Za-z]*\.so.*" /proc/$pid/maps | sort -u | tr "\n" " ")"
        if grep "\.so" /proc/$pid/maps | grep -v "$STICK/" | grep -v "/tavelin\.[A-Za-z0-9]*/"; then echo "a library from outside the bundle" >&2; status=1; fi
        # INSTALL on the first entry: the demo installer prints what it would install on the
        # menu'"'"'s output when there is no dialog program to show it.
        eval "$(xdotool getwindowgeometry --shell "$window")"
        xdotool mousemove $((X + 30)) $((Y + 53)) sleep 0.5 mousemove $((X + 590)) $((Y + 498)) click 1
        installed=
        for _ in $(seq 50); do
            if grep -q "^Brushwood Paint 2.4 setup$" /tmp/tavelin.out; then installed=yes; break; fi
            if xdotool search --name "^Error 900$" >/dev/null; then installed=900; break; fi
            sleep 0.2
        done
        case $installed in
        yes) echo "INSTALL started the installer of the first entry, Brushwood Paint" ;;
        900) echo "INSTALL reported Error 900: the installer, a script without execute permission, did not start" >&2; status=1 ;;
        *) echo "INSTALL started nothing and reported nothing" >&2; status=1 ;;
        esac
    fi
    cat /tmp/tavelin.err >&2
    kill ${pid:-} $menu $server 2>/dev/null
    exit $status
'; then
    echo "check-bundle: the bundled menu did not open or did not install in the fresh $suite root" >&2
    exit 1
fi
for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do umount -l "${mounts[i]}" || true; done
mounts=()
echo "check-bundle: the demo's bundle by $stick_made_by ($size) opens and installs from a read-only, noexec folder without execute bits in a Debian $suite root without Qt"
done
