#!/usr/bin/env bash
# Installs what building, running and testing Tavelin needs on Debian 12, with apt-get, and the
# packages named on the command line beside them (the checks and benchmarks that need more name
# theirs): bash scripts/setup-debian.sh [PACKAGE]...
# Idempotent and silent when everything is already there.
set -euo pipefail
# shellcheck source=scripts/packages.sh
source "$(dirname "${BASH_SOURCE[0]}")/packages.sh"

packages=(
    cmake g++ make pkgconf
    qt6-base-dev qt6-base-dev-tools libgl-dev
    qt6-base-private-dev        # the accessibility tests switch Qt's accessibility on as a bridge does
    libpng-dev                  # large PNGs of any pixel format are read scaled with libpng
    libjpeg-dev                 # photos are decoded with libjpeg-turbo straight to 32 bits
    qt6-image-formats-plugins
    imagemagick
    xvfb xauth xdotool x11-utils
    xterm       # the terminal emulator that console installers open in, in the tests under Xvfb
    dbus-daemon at-spi2-core python3-gi gir1.2-atspi-2.0   # the screen reader's view, read over AT-SPI
    desktop-file-utils libglib2.0-bin   # the desktop entry as desktops read it (gio)
    binutils    # readelf, strip and ld for tavelin-bundle, which the bundle test runs
    zstd libzstd-dev    # tavelin-bundle packs with zstd; the stick carries an unpacker built on libzstd
    qt6-wayland icu-devtools    # the bundle's Wayland platform and the ICU data cut to size
    weston      # a Wayland compositor without X, where the bundle test opens the menu on Wayland
    clang libclang-rt-14-dev    # libFuzzer and the sanitizers' runtime for scripts/fuzz.sh
)

ensure_packages "${packages[@]}" "$@"
