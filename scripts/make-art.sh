#!/usr/bin/env bash
# Draws the pictures that ship inside the program: the placeholder that the first icon shows
# before a menu is read (a 640 x 480 JPEG) and the window's icon. Run it again to remake them.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v convert >/dev/null || { echo "needs ImageMagick (apt-get install imagemagick)" >&2; exit 1; }
out=forms/resources

convert -size 640x480 gradient:'#dfe8f2-#7d93ad' \
    -fill '#f4f1e8' -stroke '#4a5a6e' -strokewidth 6 \
    -draw 'polygon 200,190 320,130 440,190 320,250' \
    -fill '#d9cfb4' -draw 'polygon 200,190 320,250 320,380 200,320' \
    -fill '#c4b894' -draw 'polygon 440,190 320,250 320,380 440,320' \
    -stroke '#4a5a6e' -strokewidth 10 -draw 'line 320,60 320,112' \
    -fill '#4a5a6e' -stroke none -draw 'polygon 296,104 344,104 320,134' \
    -quality 88 -strip "$out/placeholder.jpg"

convert -size 64x64 xc:none \
    -fill '#3b6ea8' -stroke '#1f3f66' -strokewidth 2 -draw 'roundrectangle 2,2 61,61 10,10' \
    -fill '#ffffff' -stroke none \
    -draw 'rectangle 12,12 26,26' -draw 'rectangle 12,30 26,44' -draw 'rectangle 12,48 26,54' \
    -fill '#ffd166' -draw 'rectangle 32,12 52,40' \
    -fill '#ffffff' -draw 'roundrectangle 32,46 52,54 3,3' \
    -strip "PNG32:$out/tavelin.png"
