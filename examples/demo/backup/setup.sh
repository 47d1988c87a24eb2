#!/bin/sh
# The demo's installer for Ferry Backup 5.0: it shows what it would install and installs nothing.
. "$(dirname "$0")/../show-setup.sh"
show_setup "Ferry Backup 5.0" "  /usr/local/bin/ferry, the backup program
  /etc/ferry/ferry.conf, a first configuration
  a nightly timer that starts the backup" "$@"
