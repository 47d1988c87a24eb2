# shellcheck shell=bash
# Shared by the scripts that build a Qt of their own from Debian's source (build-windows.sh,
# build-qt-static.sh): installing the packages that a build needs (scripts/packages.sh), and
# fetching and unpacking Debian's source of a Qt module. Source this file; it defines functions only.

# shellcheck source=scripts/packages.sh
source "$(dirname "${BASH_SOURCE[0]}")/packages.sh"

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)

# qt_source PACKAGE VERSION WORK: downloads Debian's source PACKAGE (VERSION where the mirror
# still has it, else its current one) from the mirror apt already uses, unpacks its original
# tarball in WORK and prints the folder it unpacked to.
qt_source() {
    local package=$1 version=$2 work=$3
    if ! apt-get source --print-uris "$package" 2>/dev/null | grep "orig.tar" >/dev/null; then
        local list=/etc/apt/sources.list.d/tavelin-deb-src.sources
        sed -n '/^Types: deb$/,/^$/p' /etc/apt/sources.list.d/debian.sources |
            sed 's/^Types: deb$/Types: deb-src/' | "${sudo[@]}" tee "$list" >/dev/null
        "${sudo[@]}" apt-get update -qq
    fi
    (cd "$work" && { apt-get source -qq --download-only "$package=$version" >/dev/null 2>&1 ||
        apt-get source -qq --download-only "$package" >/dev/null; })
    local before after
    before=$(find "$work" -maxdepth 1 -type d | sort)
    tar -C "$work" -xf "$work/${package}"_*.orig.tar.xz
    after=$(find "$work" -maxdepth 1 -type d | sort)
    comm -13 <(echo "$before") <(echo "$after") | sed -n 1p
}
