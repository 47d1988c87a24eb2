#!/bin/sh
# The demo's installer for Brushwood Paint 2.4: it shows what it would install and installs nothing.
. "$(dirname "$0")/../show-setup.sh"
show_setup "Brushwood Paint 2.4" "  /opt/brushwood/bin/brushwood, the program
  /opt/brushwood/brushes, 48 brushes and 12 filters
  a menu entry under Graphics" "$@"
