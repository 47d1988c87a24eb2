#!/bin/sh
# Writes an icon file (.ico) that holds one PNG picture of 64 x 64 pixels: png-to-ico.sh PNG ICO.
set -eu
size=$(wc -c <"$1")
le32() { printf "\\$(printf %03o $(($1 & 255)))\\$(printf %03o $(($1 >> 8 & 255)))\\$(printf %03o $(($1 >> 16 & 255)))\\$(printf %03o $(($1 >> 24 & 255)))"; }
{
    # The header: an icon file with one picture.
    printf '\000\000\001\000\001\000'
    # Its entry: 64 x 64, no palette, one plane, 32 bits a pixel, its size and where it starts.
    printf '\100\100\000\000\001\000\040\000'
    le32 "$size"
    le32 22
    cat "$1"
} >"$2"
