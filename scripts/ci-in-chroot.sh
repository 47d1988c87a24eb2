#!/usr/bin/env bash
# Runs CI as a fresh Debian 12 machine would, inside a Debian 12 root made with debootstrap
# (minbase, plus git): a clone of this repository's HEAD, `CI=true bash .ci/run`, with no display,
# no terminal and an empty environment. Of this machine the root sees only /proc, /sys and /dev,
# and the kernel: no mount namespace of its own, as in a container or a build chroot.
#
#   bash scripts/ci-in-chroot.sh [ROOT]
#
# ROOT is kept for the next run, which then skips debootstrap (default: a new folder under
# /var/tmp, removed at the end). Needs root, debootstrap and the Debian mirror that this
# machine's apt uses; takes as long as CI plus installing its packages.
set -euo pipefail
cd "$(dirname "$0")/.."
[ "$(id -u)" -eq 0 ] || { echo "ci-in-chroot: run as root" >&2; exit 1; }
# Only debootstrap on this machine: the project's own packages go into the root.
# shellcheck source=scripts/packages.sh
source scripts/packages.sh
ensure_packages debootstrap

mirror=$( (grep -rhoE '(URIs:|deb) +https?://[^ ]+/debian/?( |$)' /etc/apt/sources.list \
    /etc/apt/sources.list.d/ 2>/dev/null || true) | awk '{ print $2; exit }')
mirror=${mirror:-http://deb.debian.org/debian}

root=${1:-}
keep=yes
if [ -z "$root" ]; then
    root=$(mktemp -d /var/tmp/tavelin-ci-root.XXXXXX)
    keep=
fi
root=$(realpath "$root")
mounts=()
cleanup() {
    local i
    for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do umount -l "${mounts[i]}" || true; done
    [ -n "$keep" ] || rm -rf --one-file-system "$root"
}
trap cleanup EXIT

if [ ! -x "$root/usr/bin/git" ]; then
    echo "== debootstrap bookworm from $mirror into $root"
    debootstrap --variant=minbase --include=git,ca-certificates bookworm "$root" "$mirror" \
        >"$root.debootstrap.log" 2>&1 || { tail -n 20 "$root.debootstrap.log" >&2; exit 1; }
    rm -f "$root.debootstrap.log"
fi
# The same archives as this machine (updates and security too), and its name service.
sources=$(grep -lx 'Types: deb' /etc/apt/sources.list.d/*.sources 2>/dev/null || true)
if [ -n "$sources" ]; then
    # shellcheck disable=SC2086 # one name a line, none with blanks
    cp $sources "$root/etc/apt/sources.list.d/"
    rm -f "$root/etc/apt/sources.list"
fi
cp /etc/resolv.conf "$root/etc/resolv.conf"
for dir in proc sys dev dev/pts; do
    mount --bind "/$dir" "$root/$dir"
    mounts+=("$root/$dir")
done

rm -rf "$root/root/tavelin"
git clone -q "$PWD" "$root/root/tavelin"
echo "== CI=true bash .ci/run in the root, at $(git rev-parse --short HEAD)"
start=$(date +%s)
status=0
chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    CI=true bash -c 'cd /root/tavelin && bash .ci/run' </dev/null || status=$?
echo "== ended with status $status after $(($(date +%s) - start)) s"
exit "$status"
