#!/bin/sh
# The demo's installer for Jotter Notes 1.7: it shows what it would install and installs nothing.
. "$(dirname "$0")/../show-setup.sh"
show_setup "Jotter Notes 1.7" "  ~/.local/bin/jotter, the program
  ~/Notes, a folder for your notes (kept if it exists)
  a menu entry under Office" "$@"
