#!/usr/bin/env bash
# Builds Tavelin's Debian package, installs it with apt-get the way a user would (apt brings in the
# Qt libraries it depends on), checks that the program, its desktop entry, icons and manual page
# are in place, that tavelin-bundle bundles the demo menu, starts the installed program on the
# demo menu under Xvfb, and removes the package again, also when a check fails. Needs root or
# sudo; a tavelin package installed before is removed too.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive

build=${TAVELIN_PACKAGE_BUILD_DIR:-build-package}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"
rm -f "$build"/tavelin_*.deb
(cd "$build" && cpack)
debs=("$build"/tavelin_*.deb)
deb=$(realpath "${debs[0]}")
echo "== $deb"
dpkg-deb --field "$deb"
dpkg-deb --contents "$deb"

remove() { "${sudo[@]}" apt-get remove -y -qq tavelin >/dev/null; }
trap remove EXIT
# apt resolves the package's dependencies from its lists, which a fresh machine may not have yet.
compgen -G '/var/lib/apt/lists/*_Packages*' >/dev/null || "${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq "$deb" >/dev/null

fail() { echo "check-package: $*" >&2; exit 1; }
depends=$(dpkg-query -W -f='${Depends}' tavelin)
for dependency in libqt6core6 libqt6gui6 libqt6widgets6 qt6-qpa-plugins; do
    tr ',' '\n' <<<"$depends" | awk '{ print $1 }' | grep -qx "$dependency" ||
        fail "the package does not depend on $dependency: $depends"
done
[ -x /usr/bin/tavelin ] || fail "no /usr/bin/tavelin"
! ldd /usr/bin/tavelin | grep 'not found' || fail "libraries missing for /usr/bin/tavelin"
[ -x /usr/bin/tavelin-check ] || fail "no /usr/bin/tavelin-check"
/usr/bin/tavelin-check examples/demo >/dev/null || fail "tavelin-check does not pass the demo menu"
[ -s /usr/share/man/man1/tavelin-check.1.gz ] || fail "no manual page for tavelin-check"
[ -x /usr/bin/tavelin-bundle ] || fail "no /usr/bin/tavelin-bundle"
[ -s /usr/share/man/man1/tavelin-bundle.1.gz ] || fail "no manual page for tavelin-bundle"
/usr/bin/tavelin-bundle --version >/dev/null || fail "tavelin-bundle does not run"
# The installed tavelin-bundle finds the unpacker that it puts on every stick.
stick=$(mktemp -d)
cp -R examples/demo/. "$stick"
bundled=yes
/usr/bin/tavelin-bundle "$stick" >/dev/null || bundled=
rm -rf "$stick"
[ -n "$bundled" ] || fail "tavelin-bundle cannot bundle the demo menu"
desktop-file-validate /usr/share/applications/tavelin.desktop
for icon in 64x64/apps/tavelin.png scalable/apps/tavelin.svg; do
    [ -s "/usr/share/icons/hicolor/$icon" ] || fail "no icon $icon"
done
page=/usr/share/man/man1/tavelin.1.gz
for section in NAME SYNOPSIS DESCRIPTION '"MENU FILE"' PICTURES '"COMMAND LINES"' \
    '"ERROR REPORTS"' FILES EXAMPLES; do
    zcat "$page" | grep -qx "\.SH $section" || fail "the manual page has no section $section"
done
if command -v man >/dev/null; then
    MANWIDTH=100 man -l "$page" 2>/dev/null | grep -q 'Error 900 *Installer not found' ||
        fail "the manual page does not show the error reports"
fi

# The installed program, with the platform plugin it picks itself, must open its window on the
# demo menu and report no error.
(
    cd examples/demo
    # shellcheck disable=SC2016 # the script is expanded by the shell inside Xvfb's session
    env -u QT_QPA_PLATFORM xvfb-run -a -s '-screen 0 1024x768x24' bash -c '
        /usr/bin/tavelin &
        pid=$!
        trap "kill $pid 2>/dev/null; wait $pid" EXIT
        for _ in $(seq 100); do
            xdotool search --name "^(Tavelin v1\.0|Error.*)$" >/dev/null && break
            kill -0 $pid 2>/dev/null || break
            sleep 0.1
        done
        if xdotool search --name "^Error" >/dev/null; then echo "an error report came up" >&2; exit 1; fi
        xdotool search --name "^Tavelin v1\.0$" >/dev/null || { echo "no Tavelin window" >&2; exit 1; }
    '
) || fail "the installed tavelin did not start on the demo menu"
echo "check-package: $(basename "$deb") installs, starts and is complete"
