#!/bin/sh
# Installs the desktop entry alone into empty XDG folders, with the tavelin it starts on PATH, and
# asks GIO, which desktops ask, which program opens a folder. On a machine without a file manager
# a desktop entry that claims folders becomes their default opener, and every folder would open
# as a menu without arun.txt. Usage: desktop-default.sh DESKTOP_ENTRY TAVELIN_DIR
set -eu
entry=$1
program_dir=$2
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

# The program that opens folders when only this desktop entry is installed.
folder_opener() {
    rm -rf "$root/data" "$root/home" "$root/config"
    mkdir -p "$root/data/applications" "$root/home" "$root/config"
    cp "$1" "$root/data/applications/tavelin.desktop"
    update-desktop-database "$root/data/applications"
    PATH="$program_dir:$PATH" XDG_DATA_HOME="$root/home" XDG_DATA_DIRS="$root/data:/usr/share" \
        XDG_CONFIG_HOME="$root/config" XDG_CONFIG_DIRS="$root/config" gio mime inode/directory
}

# The same entry claiming folders does become their opener: GIO reads the entry here.
sed '/^MimeType=/d; $a MimeType=inode/directory;' "$entry" >"$root/claims-folders.desktop"
case $(folder_opener "$root/claims-folders.desktop") in
*"Default application"*tavelin.desktop*) ;;
*) echo "GIO did not read the desktop entry" >&2; exit 1 ;;
esac

answer=$(folder_opener "$entry")
printf '%s\n' "$answer"
case $answer in
*tavelin.desktop*) echo "the desktop entry makes Tavelin open folders" >&2; exit 1 ;;
esac
