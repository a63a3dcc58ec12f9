#!/usr/bin/env bash
# Draws the pictures of the player's buttons (assets/player/buttons/*.png, PNG with alpha):
# light glyphs that the buttons draw over the bars' dark ground. ImageMagick; run by hand
# when a picture changes, the results are kept and carried inside the player.
set -euo pipefail
out="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/assets/player/buttons"
mkdir -p "$out"
ink='#e6e6e6'

# draw SIZE FILE SHAPES [LINES]: one picture; SHAPES are filled primitives, LINES drawn as
# strokes 2 pixels wide (each a list of primitives separated by ";").
draw() {
  local size="$1" file="$2" shapes="$3" lines="${4:-}"
  convert -size "$size" xc:none -fill "$ink" -stroke "$ink" -strokewidth 1 -draw "${shapes:-point -1,-1}" \
    -fill none -strokewidth 2 -draw "${lines:-point -1,-1}" -strip -define png:color-type=6 "$out/$file"
}

# The control bar's buttons, 35x35.
draw 35x35 play.png "polygon 12,9 27,17.5 12,26"
draw 35x35 pause.png "rectangle 11,9 15,26 rectangle 20,9 24,26"
draw 35x35 stop.png "rectangle 11,11 24,24"
draw 35x35 volume.png "polygon 7,14 11,14 17,9 17,26 11,21 7,21" "arc 13,12 23,23 -55,55 arc 13,7 28,28 -55,55"
# Full screen: four corners pointing out; leaving it: the same corners pointing in.
corners() {  # FILE CORNER END: each corner at CORNER pixels from the edges, its arms ending at END
  local c="$2" e="$3" f=$((35 - $2)) g=$((35 - $3))
  draw 35x35 "$1" "" "polyline $c,$e $c,$c $e,$c polyline $g,$c $f,$c $f,$e
    polyline $c,$g $c,$f $e,$f polyline $g,$f $f,$f $f,$g"
}
corners full.png 9 15
corners leave_full.png 15 9
# The title bar's buttons, as wide as their places.
draw 45x29 minimise.png "rectangle 16,14 28,15"
draw 46x29 close.png "" "line 17,8 29,20 line 29,8 17,20"
