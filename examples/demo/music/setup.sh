#!/bin/sh
# The demo's installer for Quaver Music Player 3.1: it shows what it would install and installs nothing.
. "$(dirname "$0")/../show-setup.sh"
show_setup "Quaver Music Player 3.1" "  /opt/quaver/bin/quaver, the player
  /opt/quaver/codecs, the decoders it was asked for
  a menu entry under Sound & Video" "$@"
