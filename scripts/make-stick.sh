#!/usr/bin/env bash
# make-stick.sh [OPTION]... DIR: makes the menu folder DIR a stick or disc that opens its menu by
# itself on x86-64 Linux desktops, as tavelin-bundle does, with a program made for it: Qt, its
# plugins and the C++ runtime linked into tavelin, only what the menu uses, so that the stick
# reads far fewer bytes than a bundle of the machine's shared Qt (which brings ICU, GLib, GL...).
#
# The first run builds that Qt (scripts/build-qt-static.sh, some 40 minutes, cached in
# ~/.cache/tavelin/qt-6.4.2-linux-static-small or TAVELIN_QT_STATIC); the program is built in
# TAVELIN_STICK_BUILD_DIR (default build-stick). The options are tavelin-bundle's (--windows
# FILE puts the Windows program beside it, --no-menu...).
set -euo pipefail
cd "$(dirname "$0")/.."
case " $* " in *" -h "* | *" --help "* | *" --version "*) exec bash packaging/tavelin-bundle "$@" ;; esac

qt=${TAVELIN_QT_STATIC:-${XDG_CACHE_HOME:-$HOME/.cache}/tavelin/qt-6.4.2-linux-static-small}
build=$(realpath -m "${TAVELIN_STICK_BUILD_DIR:-build-stick}")
TAVELIN_QT_STATIC=$qt bash scripts/build-qt-static.sh
# shellcheck source=scripts/packages.sh
source scripts/packages.sh
# zstd packs the stick, and libzstd's decoder is linked into the unpacker that the stick carries.
ensure_packages zstd libzstd-dev

# JPEG, which only the program and Qt's reader use, is linked in; libpng and zlib stay shared
# libraries of the bundle, as freetype loads them anyway.
libjpeg=$(find /usr/lib/x86_64-linux-gnu -name libjpeg.a | sed -n 1p)
[ -n "$libjpeg" ] || { echo "make-stick: libjpeg.a is missing (Debian: apt-get install libjpeg62-turbo-dev)" >&2; exit 1; }
echo "== tavelin for the stick: building in $build" >&2
mkdir -p "$build"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
"$qt/bin/qt-cmake" -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DTAVELIN_WERROR=ON -DJPEG_LIBRARY_RELEASE="$libjpeg" -DJPEG_LIBRARY="$libjpeg" \
    "${launcher[@]}" >"$build/tavelin-configure.log" 2>&1 ||
    { tail -n 30 "$build/tavelin-configure.log" >&2; exit 1; }
nice -n 10 cmake --build "$build" -j2 --target tavelin
# The bundle carries no symbols for debuggers: they would be read from the medium for nothing.
strip --strip-all -o "$build/tavelin.stripped" "$build/app/tavelin"

cd "$OLDPWD"
# The build's copy of tavelin-bundle, which finds the unpacker beside itself.
bash "$build/app/tavelin-bundle" --program "$build/tavelin.stripped" "$@"
