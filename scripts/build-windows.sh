#!/usr/bin/env bash
# Builds tavelin.exe, a self-contained Windows program (x86-64, Qt linked statically), on Debian 12.
#
# Debian ships no Qt for MinGW, so the first run builds one from Debian's own qt6-base source (the
# Qt the Linux build uses) into a cache outside the repository and reuses it after that:
# TAVELIN_QT_WINDOWS names it (default ~/.cache/tavelin/qt-6.4.2-mingw-static). That build takes
# some 40 minutes on two cores. The program is then configured with the cache's qt-cmake in
# TAVELIN_WINDOWS_BUILD_DIR (default build-windows) and ends up there as tavelin.exe.
#   --qt-only   build (or check) the cached Qt and stop
set -euo pipefail
cd "$(dirname "$0")/.."

qt=${TAVELIN_QT_WINDOWS:-${XDG_CACHE_HOME:-$HOME/.cache}/tavelin/qt-6.4.2-mingw-static}
build=$(realpath -m "${TAVELIN_WINDOWS_BUILD_DIR:-build-windows}")
qt_only=false
[ "${1:-}" = --qt-only ] && qt_only=true

# shellcheck source=scripts/qt-source.sh
source scripts/qt-source.sh
# The host tools (moc, rcc, uic) and their CMake packages come from the Linux Qt of the same version.
# libpng-dev: the headers of the libpng that the static Qt carries.
ensure_packages g++-mingw-w64-x86-64-posix ninja-build cmake qt6-base-dev qt6-base-dev-tools \
    dpkg-dev xz-utils libpng-dev

toolchain=$(realpath scripts/mingw-w64.cmake)

build_qt() {
    local work src
    work=$(mktemp -d "${TMPDIR:-/tmp}/tavelin-qt-windows.XXXXXX")
    # shellcheck disable=SC2064
    trap "rm -rf '$work'" EXIT
    src=$(qt_source qt6-base 6.4.2+dfsg-10 "$work")
    echo "== Qt for Windows: configuring $(basename "$src") into $qt" >&2
    # Tablet support is off because Debian's repacked source drops its Windows header; OpenGL stays
    # on because the Windows platform plugin does not compile without it in this version.
    cmake -S "$src" -B "$work/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$qt.part" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DBUILD_SHARED_LIBS=OFF -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
        -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF \
        -DFEATURE_xml=OFF -DFEATURE_icu=OFF -DFEATURE_system_jpeg=OFF -DFEATURE_system_png=OFF \
        -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF \
        -DFEATURE_tabletevent=OFF >"$work/configure.log" ||
        { tail -n 30 "$work/configure.log" >&2; exit 1; }
    echo "== Qt for Windows: building (about 1100 steps, some 40 minutes on two cores)" >&2
    cmake --build "$work/build" -j"$(nproc)"
    rm -rf "$qt.part"
    cmake --install "$work/build" >/dev/null
    rm -rf "$qt"
    mv "$qt.part" "$qt"
    rm -rf "$work"
    trap - EXIT
}

if [ ! -x "$qt/bin/qt-cmake" ]; then
    mkdir -p "$(dirname "$qt")"
    start=$(date +%s)
    build_qt
    echo "== Qt for Windows built in $(($(date +%s) - start)) s: $(du -sh "$qt" | cut -f1) in $qt" >&2
fi
$qt_only && exit 0

echo "== tavelin.exe: building in $build" >&2
mkdir -p "$build"
work_log=$build/tavelin-configure.log
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
# Qt's own toolchain file would load the toolchain file that Qt was built with; this one is
# the repository's, whatever checkout built the cache.
"$qt/bin/qt-cmake" -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$toolchain" -DBUILD_TESTING=OFF -DTAVELIN_WERROR=ON \
    "${launcher[@]}" >"$work_log" 2>&1 || { tail -n 30 "$work_log" >&2; exit 1; }
cmake --build "$build" -j"$(nproc)"
exe=$build/tavelin.exe
x86_64-w64-mingw32-strip "$exe"

# Self-contained: it may import Windows' own DLLs only, none of Qt or of the compiler's runtime.
imports=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
if grep -Eiq '^(qt|lib)' <<<"$imports"; then
    echo "$exe imports DLLs that Windows does not have:" $(grep -Ei '^(qt|lib)' <<<"$imports") >&2
    exit 1
fi
echo "== $exe: $(stat -c %s "$exe") bytes; it imports" $imports >&2
