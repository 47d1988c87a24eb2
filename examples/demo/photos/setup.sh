#!/bin/sh
# The demo's installer for Lumen Photo Viewer 2.2: it shows what it would install and installs nothing.
. "$(dirname "$0")/../show-setup.sh"
show_setup "Lumen Photo Viewer 2.2" "  /opt/lumen/bin/lumen, the viewer
  thumbnails kept in ~/.cache/lumen
  Lumen as the opener of JPEG, PNG and GIF files" "$@"
