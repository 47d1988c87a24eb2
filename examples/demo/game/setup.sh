#!/bin/sh
# The demo's installer for Cavern Crawl 0.9: it shows what it would install and installs nothing.
. "$(dirname "$0")/../show-setup.sh"
show_setup "Cavern Crawl 0.9" "  the game, in the folder it was asked for
  12 cave sets and their music
  a high-score table in ~/.local/share/cavern-crawl" "$@"
