#!/usr/bin/env bash
# Draws the installer's pictures (PNG with alpha) into assets/installer with ImageMagick and
# the CJK font the setup installs. Run by hand when a picture changes; the results are kept.
set -euo pipefail
out="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/assets/installer"
font=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc
mkdir -p "$out"

# The background: a blue gradient, a magnet on the right drawing file icons towards it.
icons=()
x=430
for label in .RMVB BT .ZIP MP4 .ISO .AVI .JPG; do
  y=$((60 + (x * 7) % 120))
  icons+=(-fill 'rgba(255,255,255,0.85)' -draw "roundrectangle $x,$y $((x + 34)),$((y + 42)) 4,4"
          -fill '#1d4f9c' -pointsize 10 -font "$font" -annotate +$((x + 2))+$((y + 26)) "$label")
  x=$((x + 38))
done
convert -size 700x470 gradient:'#1d6fe0-#0b2f7a' \
  -fill none -stroke '#ff5a5a' -strokewidth 18 -draw "arc 560,250 680,370 180,360" \
  -stroke '#dddddd' -draw "line 560,310 560,350" -draw "line 680,310 680,350" \
  -stroke none "${icons[@]}" -strip -define png:color-type=6 "$out/background.png"

slogan() {
  convert -size 400x100 xc:none -font "$font" -pointsize 52 -fill white -gravity center -annotate +0+0 "$1" \
    -strip -define png:color-type=6 "$out/$2"
}
slogan "你的下载伴侣" slogan.png
slogan "精彩即刻开始" slogan_done.png

button() {  # text colour file [words' colour]
  convert -size 200x60 xc:none -fill "$2" -draw "roundrectangle 1,1 198,58 28,28" \
    -font "$font" -pointsize 24 -fill "${4:-#1b2a4a}" -gravity center -annotate +0+0 "$1" \
    -strip -define png:color-type=6 "$out/$3"
}
button "一键安装" white install_normal.png
button "一键安装" '#d0d0d0' install_hover.png
# Disabled (the agreement unticked): faint over the background, with pale words.
button "一键安装" 'rgba(255,255,255,0.3)' install_disabled.png 'rgba(255,255,255,0.6)'
button "立即体验" white launch_normal.png
button "立即体验" '#d0d0d0' launch_hover.png

cross() {
  convert -size 30x30 xc:none -stroke "$1" -strokewidth 3 -draw "line 8,8 22,22" -draw "line 22,8 8,22" \
    -strip -define png:color-type=6 "$out/$2"
}
cross white close_normal.png
cross '#ff3030' close_hover.png
minus() {
  convert -size 30x30 xc:none -stroke "$1" -strokewidth 3 -draw "line 8,15 22,15" \
    -strip -define png:color-type=6 "$out/$2"
}
minus white minimise_normal.png
minus '#30d040' minimise_hover.png
convert -size 30x26 xc:none -fill '#e8b020' -draw "roundrectangle 2,4 14,10 2,2" \
  -fill '#ffc830' -draw "roundrectangle 2,7 28,24 2,2" -strip -define png:color-type=6 "$out/folder.png"
