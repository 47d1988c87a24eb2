#!/usr/bin/env bash
# Builds the static Qt that the stick's program is linked with (scripts/make-stick.sh), from
# Debian's own qt6-base source (the Qt of the Linux build) and qt6-wayland's, into a cache outside
# the repository, and does nothing when the cache is there: TAVELIN_QT_STATIC names it (default
# ~/.cache/tavelin/qt-6.4.2-linux-static-small; the name changes with the configuration, so that
# a Qt built otherwise is not taken for this one).
#
# Only what the menu uses: Core, Gui, Widgets and Concurrent, the X platform plugin and the
# Wayland one, Qt's own readers of the picture formats built into Gui (PNG, BMP...) and the JPEG,
# GIF and ICO plugins. Left out: ICU (the menu sorts and converts nothing by locale), GL (the
# widgets never draw with it), GLib's event loop, SQL, networking, XML, printing, Qt Test.
# D-Bus stays, opened at run time rather than linked: screen readers reach the menu over AT-SPI,
# which is D-Bus, and a machine or bundle without libdbus still opens the menu (AT-SPI's headers
# are needed to build the bridge, not its library).
# Code is built in sections of its own per function and datum, so that the program's link drops
# what it does not reach (--gc-sections), and optimised for size: the stick's program is read
# whole from a slow medium at every start, so its size is its start-up time (-Os makes the
# program 13.1 MB rather than 18.3, and a disc model opens it in 1.45 s rather than 1.75).
#
# It takes some 40 minutes on two idle cores; it runs under nice. TAVELIN_QT_JOBS sets the number
# of compilers (default: the number of processors).
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/qt-source.sh
source scripts/qt-source.sh

qt=${TAVELIN_QT_STATIC:-${XDG_CACHE_HOME:-$HOME/.cache}/tavelin/qt-6.4.2-linux-static-small}
jobs=${TAVELIN_QT_JOBS:-$(nproc)}
[ -x "$qt/bin/qt-cmake" ] && exit 0

ensure_packages ninja-build cmake g++ dpkg-dev xz-utils pkg-config libfontconfig-dev \
    libfreetype-dev libpng-dev libjpeg-dev zlib1g-dev libx11-dev libx11-xcb-dev libxcb1-dev \
    libxcb-icccm4-dev libxcb-image0-dev libxcb-keysyms1-dev libxcb-randr0-dev \
    libxcb-render-util0-dev libxcb-render0-dev libxcb-shape0-dev libxcb-shm0-dev libxcb-sync-dev \
    libxcb-xfixes0-dev libxcb-xkb-dev libxcb-xinput-dev libxcb-util-dev libxkbcommon-dev \
    libxkbcommon-x11-dev libwayland-dev libwayland-bin libatspi2.0-dev

work=$(mktemp -d "${TMPDIR:-/tmp}/tavelin-qt-static.XXXXXX")
# shellcheck disable=SC2064
trap "rm -rf '$work'" EXIT
start=$(date +%s)
mkdir -p "$(dirname "$qt")"
rm -rf "$qt.part"

src=$(qt_source qt6-base 6.4.2+dfsg-10 "$work")
echo "== static Qt: configuring $(basename "$src") into $qt" >&2
flags="-ffunction-sections -fdata-sections"
cmake -S "$src" -B "$work/base" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$qt.part" -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DBUILD_SHARED_LIBS=OFF -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DFEATURE_optimize_size=ON \
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_printsupport=OFF -DFEATURE_xml=OFF \
    -DFEATURE_testlib=OFF -DFEATURE_icu=OFF -DINPUT_opengl=no -DFEATURE_egl=OFF -DFEATURE_vulkan=OFF \
    -DFEATURE_glib=OFF -DFEATURE_dbus=ON -DFEATURE_dbus_linked=OFF \
    -DFEATURE_accessibility_atspi_bridge=ON \
    -DFEATURE_system_jpeg=ON -DFEATURE_system_png=ON -DFEATURE_system_zlib=ON \
    -DFEATURE_system_freetype=ON -DFEATURE_fontconfig=ON -DFEATURE_system_harfbuzz=OFF \
    -DFEATURE_system_pcre2=OFF -DFEATURE_system_doubleconversion=OFF -DFEATURE_zstd=OFF \
    -DFEATURE_libudev=OFF -DFEATURE_libinput=OFF -DFEATURE_tslib=OFF -DFEATURE_mtdev=OFF \
    -DFEATURE_evdev=OFF -DFEATURE_eglfs=OFF -DFEATURE_linuxfb=OFF -DFEATURE_vnc=OFF \
    -DFEATURE_gtk3=OFF -DFEATURE_journald=OFF -DFEATURE_xcb=ON -DFEATURE_xcb_xlib=ON \
    -DFEATURE_xlib=ON -DFEATURE_sessionmanager=OFF \
    >"$work/base-configure.log" 2>&1 || { tail -n 40 "$work/base-configure.log" >&2; exit 1; }
grep -E 'Qt Gui|X11|XCB|D-Bus|Fontconfig|FreeType|HarfBuzz|JPEG|PNG|OpenGL|ICU|Accessibility' \
    "$work/base/config.summary" >&2 || true
echo "== static Qt: building qtbase" >&2
nice -n 19 cmake --build "$work/base" -j"$jobs"
cmake --install "$work/base" >/dev/null

# The Wayland platform: another source package, built against the Qt just installed. Without
# it the program still opens on X, XWayland included, and the hour of qtbase is kept.
wayland() {
    local src
    src=$(qt_source qt6-wayland 6.4.2-1 "$work") || return 1
    echo "== static Qt: configuring $(basename "$src")" >&2
    "$qt.part/bin/qt-cmake" -S "$src" -B "$work/wayland" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" -DQT_BUILD_EXAMPLES=OFF \
        -DQT_BUILD_TESTS=OFF -DFEATURE_wayland_server=OFF \
        >"$work/wayland-configure.log" 2>&1 || { tail -n 40 "$work/wayland-configure.log" >&2; return 1; }
    echo "== static Qt: building qtwayland" >&2
    nice -n 19 cmake --build "$work/wayland" -j"$jobs" && cmake --install "$work/wayland" >/dev/null
}
wayland || echo "== static Qt: qtwayland did not build; the Qt in $qt has no Wayland platform" >&2

rm -rf "$qt"
mv "$qt.part" "$qt"
echo "== static Qt built in $(($(date +%s) - start)) s: $(du -sh "$qt" | cut -f1) in $qt" >&2
