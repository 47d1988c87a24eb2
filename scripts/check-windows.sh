#!/usr/bin/env bash
# Checks the Windows build under Wine and Xvfb: builds tavelin.exe with scripts/build-windows.sh
# (the first run builds a static Qt for Windows, some 40 minutes), a stand-in installer with
# MinGW and an installer package with wixl, checks that every DLL the program imports is one
# that Windows has, and runs the end-to-end suite tests/wine/tst_wine against it. CI runs it
# only where a Qt for Windows is already built: the Qt build alone takes about half of CI's 90
# minutes.
#   TAVELIN_WINDOWS_BUILD_DIR  the Windows build (default build-windows)
#   TAVELIN_BUILD_DIR          the Linux build that the suite is built in (default build)
set -euo pipefail
cd "$(dirname "$0")/.."

# wine64 runs the program, wixl makes the installer package.
bash scripts/setup-debian.sh wine wine64 wixl

bash scripts/build-windows.sh
windows=$(realpath -m "${TAVELIN_WINDOWS_BUILD_DIR:-build-windows}")
linux=${TAVELIN_BUILD_DIR:-build}
exe=$windows/tavelin.exe
work=$windows/wine
mkdir -p "$work"

x86_64-w64-mingw32-gcc-posix -municode -O2 -Wall -Wextra -Werror -static \
    -o "$work/installer.exe" tests/wine/installer.c
# The same installer with a manifest that asks for administrator rights.
x86_64-w64-mingw32-windres -I tests/wine tests/wine/administrator.rc -O coff \
    -o "$work/administrator.o"
x86_64-w64-mingw32-gcc-posix -municode -O2 -Wall -Wextra -Werror -static \
    -o "$work/administrator.exe" tests/wine/installer.c "$work/administrator.o"
printf 'installed\r\n' >"$work/record.txt"
(cd "$work" && wixl -o probe.msi "$OLDPWD/tests/wine/probe.wxs")

# A Wine prefix of the check's own, made once: its first start takes a minute.
export WINEPREFIX=$work/prefix WINEDEBUG=-all
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "== Making the Wine prefix $WINEPREFIX" >&2
    xvfb-run -a wineboot -i >/dev/null 2>&1
    wineserver -w
fi

# Every DLL that the program imports is one that Windows itself provides, as Wine does. The
# api-ms-win-* names are API sets, which the system's loader maps to its own DLLs: no such file.
for dll in $(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p'); do
    [[ ${dll,,} == api-ms-win-* ]] || [ -f "$WINEPREFIX/drive_c/windows/system32/${dll,,}" ] ||
        { echo "tavelin.exe imports $dll, which Windows does not provide" >&2; exit 1; }
done

[ -f "$linux/CMakeCache.txt" ] || cmake -S . -B "$linux" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$linux" -j"$(nproc)" --target tst_wine tavelin
TAVELIN_WINDOWS_EXE=$exe TAVELIN_WINDOWS_INSTALLER=$work/installer.exe \
    TAVELIN_WINDOWS_ADMINISTRATOR_INSTALLER=$work/administrator.exe \
    TAVELIN_WINDOWS_MSI=$work/probe.msi TAVELIN_BUNDLE_TOOL=$linux/app/tavelin-bundle \
    "$linux/tests/wine/tst_wine"
