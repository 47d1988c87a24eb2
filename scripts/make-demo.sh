#!/usr/bin/env bash
# Draws the pictures of the demo menu in examples/demo. Run it again to remake them; the output is
# the same every time (no dates or comments in the files).
#
# Every picture is 640 x 480 and drawn from shapes only (no text, so no fonts are needed). Each
# has one clearly dominant colour, so a test looking at a screenshot can tell them apart even at
# icon size: the outer 64 pixels on every side are flat in that colour, and the motif in the
# middle keeps to tints of it plus white. The formats are mixed on purpose, since the menu reads
# any picture by its content.
#
#   picture                 format  dominant colour
#   welcome.jpg             JPEG    cream   #eee8d5  (the default preview)
#   paint/paint.png         PNG     red     #d7263d  Brushwood Paint
#   notes/notes.jpg         JPEG    yellow  #f2d024  Jotter
#   music/music.gif         GIF     purple  #7b2cbf  Quaver
#   backup/backup.bmp       BMP     blue    #1d4ed8  Ferry Backup
#   game/game.png           PNG     green   #2b9348  Cavern Crawl
#   photos/photos.jpg       JPEG    orange  #f77f00  Lumen
#   sheets/sheets.gif       GIF     teal    #0fa3b1  Tally
#   readme.png              PNG     brown   #795548  Read me (opens readme.html)
#
# JPEG keeps each flat colour within a few steps of its value; PNG, GIF and BMP keep it exact.
set -euo pipefail
cd "$(dirname "$0")/../examples/demo"
command -v convert >/dev/null || { echo "needs ImageMagick (apt-get install imagemagick)" >&2; exit 1; }

# Each writer takes the file to write, the background colour, then the drawing options.
canvas() { convert -size 640x480 "xc:$1" "${@:2}"; }
jpeg() { canvas "${@:2}" -quality 85 -sampling-factor 4:2:0 -strip "$1"; }
png() { canvas "${@:2}" -strip -define png:exclude-chunks=date,time "PNG24:$1"; }
# A palette of 32 colours without dithering keeps the flat areas flat and the files small.
gif() { canvas "${@:2}" +dither -colors 32 -strip "$1"; }
# An 8-bit palette with run-length coding: a plain 24-bit BMP of this size would be 900 KB.
bmp() { canvas "${@:2}" +dither -colors 32 -type Palette -compress RLE -strip "BMP3:$1"; }

mkdir -p paint notes music backup game photos sheets

# The welcome picture: the seven programs' colours on a shelf, and an arrow to the icon strip.
jpeg welcome.jpg '#eee8d5' \
    -fill '#d9d0b8' -draw 'roundrectangle 72,300 568,324 6,6' \
    -fill '#d7263d' -draw 'roundrectangle 80,236 140,296 8,8' \
    -fill '#f2d024' -draw 'roundrectangle 150,236 210,296 8,8' \
    -fill '#7b2cbf' -draw 'roundrectangle 220,236 280,296 8,8' \
    -fill '#1d4ed8' -draw 'roundrectangle 290,236 350,296 8,8' \
    -fill '#2b9348' -draw 'roundrectangle 360,236 420,296 8,8' \
    -fill '#f77f00' -draw 'roundrectangle 430,236 490,296 8,8' \
    -fill '#0fa3b1' -draw 'roundrectangle 500,236 560,296 8,8' \
    -fill '#586e75' -draw 'polygon 96,150 176,100 176,130 300,130 300,170 176,170 176,200'

# Brushwood Paint: a painter's palette with its paint wells, and a brush across it.
png paint/paint.png '#d7263d' \
    -fill '#ffffff' -draw 'ellipse 320,250 190,140 0,360' \
    -fill '#d7263d' -draw 'circle 230,320 230,352' \
    -fill '#f08a98' -draw 'circle 260,180 260,208' \
    -fill '#8c1025' -draw 'circle 340,160 340,188' \
    -fill '#f4b8c0' -draw 'circle 420,190 420,218' \
    -fill '#a81a2e' -draw 'circle 440,280 440,308' \
    -stroke '#5c0a17' -strokewidth 18 -draw 'line 300,340 470,400' \
    -stroke none -fill '#fbe3e6' -draw 'polygon 262,318 300,330 292,352 250,342'

# Jotter: a stack of ruled notes with a pin.
jpeg notes/notes.jpg '#f2d024' \
    -fill '#c9a912' -draw 'polygon 190,110 450,90 470,390 210,410' \
    -fill '#ffffff' -draw 'rectangle 180,100 460,390' \
    -stroke '#e0c040' -strokewidth 6 \
    -draw 'line 210,170 430,170' -draw 'line 210,220 430,220' \
    -draw 'line 210,270 430,270' -draw 'line 210,320 360,320' \
    -stroke none -fill '#8a7300' -draw 'circle 320,100 320,120'

# Quaver: a record with its label, and a pair of notes beside it.
gif music/music.gif '#7b2cbf' \
    -fill '#3c1361' -draw 'circle 270,240 270,400' \
    -fill '#5a1f8f' -draw 'circle 270,240 270,350' \
    -fill '#c9a0ef' -draw 'circle 270,240 270,300' \
    -fill '#3c1361' -draw 'circle 270,240 270,252' \
    -fill '#ffffff' -draw 'ellipse 440,350 28,20 0,360' -draw 'ellipse 520,330 28,20 0,360' \
    -draw 'rectangle 462,150 474,350' -draw 'rectangle 542,130 554,330' \
    -draw 'polygon 462,150 554,130 554,160 462,180'

# Ferry Backup: two disks, and an arrow carrying data from one to the other.
bmp backup/backup.bmp '#1d4ed8' \
    -fill '#ffffff' -draw 'rectangle 120,160 250,320' \
    -draw 'ellipse 185,160 65,22 0,360' -draw 'ellipse 185,320 65,22 0,360' \
    -fill '#dbe4fb' -draw 'ellipse 185,160 65,22 0,360' \
    -fill '#ffffff' -draw 'rectangle 390,160 520,320' \
    -draw 'ellipse 455,160 65,22 0,360' -draw 'ellipse 455,320 65,22 0,360' \
    -fill '#dbe4fb' -draw 'ellipse 455,160 65,22 0,360' \
    -fill '#0b2a7a' -draw 'polygon 270,220 330,220 330,190 375,240 330,290 330,260 270,260'

# Cavern Crawl: a terminal window showing a maze of blocks, the player a bright square in it.
png game/game.png '#2b9348' \
    -fill '#0d2b16' -draw 'roundrectangle 120,90 520,390 10,10' \
    -fill '#aee8bf' -draw 'rectangle 120,90 520,116' \
    -fill '#6fd18a' \
    -draw 'rectangle 150,140 490,156' -draw 'rectangle 150,140 166,360' \
    -draw 'rectangle 150,344 490,360' -draw 'rectangle 474,140 490,360' \
    -draw 'rectangle 220,200 236,344' -draw 'rectangle 236,200 400,216' \
    -draw 'rectangle 300,270 474,286' \
    -fill '#ffffff' -draw 'rectangle 260,300 276,316' \
    -fill '#e6f5ea' -draw 'rectangle 420,170 436,186'

# Lumen: a framed photo of hills under the sun.
jpeg photos/photos.jpg '#f77f00' \
    -fill '#ffffff' -draw 'rectangle 150,100 490,380' \
    -fill '#ffd3a6' -draw 'rectangle 170,120 470,360' \
    -fill '#fff4e6' -draw 'circle 400,180 400,210' \
    -fill '#b35c00' -draw 'polygon 170,360 260,230 340,320 390,270 470,360' \
    -fill '#7a3f00' -draw 'polygon 170,360 230,300 300,360'

# Tally: a sheet of cells with a header row and a small bar chart.
gif sheets/sheets.gif '#0fa3b1' \
    -fill '#ffffff' -draw 'rectangle 130,100 510,380' \
    -fill '#b7e8ed' -draw 'rectangle 130,100 510,140' \
    -stroke '#0a6e78' -strokewidth 3 \
    -draw 'line 230,100 230,380' -draw 'line 330,100 330,380' \
    -draw 'line 130,180 510,180' -draw 'line 130,220 510,220' -draw 'line 130,260 510,260' \
    -stroke none -fill '#0a6e78' \
    -draw 'rectangle 360,330 385,360' -draw 'rectangle 400,290 425,360' \
    -draw 'rectangle 440,240 465,360'

# Read me: an open book, its pages ruled with lines of text.
png readme.png '#795548' \
    -fill '#4e342e' -draw 'polygon 120,130 320,150 520,130 520,380 320,400 120,380' \
    -fill '#ffffff' -draw 'polygon 136,140 312,160 312,384 136,364' \
    -draw 'polygon 328,160 504,140 504,364 328,384' \
    -stroke '#bcaaa4' -strokewidth 6 \
    -draw 'line 160,200 290,212' -draw 'line 160,240 290,252' -draw 'line 160,280 290,292' \
    -draw 'line 350,212 480,200' -draw 'line 350,252 480,240' -draw 'line 350,292 440,284'

ls -l welcome.jpg readme.png ./*/*.png ./*/*.jpg ./*/*.gif ./*/*.bmp
