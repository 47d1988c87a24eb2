#!/bin/sh
# The demo's installer for Tally Spreadsheet 4.0: it shows what it would install and installs nothing.
. "$(dirname "$0")/../show-setup.sh"
show_setup "Tally Spreadsheet 4.0" "  /opt/tally/bin/tally, the spreadsheet
  /opt/tally/templates, 20 budget and list templates
  a menu entry under Office" "$@"
