#!/usr/bin/env bash
# Draws the player's description picture (assets/player/play_desp.png), shown over the video
# on the player's first start: what its keys and mouse do. ImageMagick with the CJK font the
# setup installs. Run by hand when the player's keys change; the result is kept.
set -euo pipefail
out="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/assets/player/play_desp.png"
font=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc

# (key, what it does), as the video window handles them.
rows=(
  "单击画面 / 空格" "暂停 / 继续播放"
  "双击画面 / 回车" "进入 / 退出全屏"
  "Esc"             "退出全屏"
  "← / →"           "后退 / 快进 10 秒"
  "↑ / ↓"           "音量增大 / 减小 5%"
  "右键画面"        "菜单：窗口最前、画质增强、硬件解码、音轨选择、画面、载入本地字幕"
  "鼠标移到画面底部" "显示控制栏；播放时鼠标停下一两秒后，控制栏自动隐去"
)

# One key cap: a framed rounded box with its text centred.
cap() {
  convert -size 190x32 xc:none -fill 'rgba(255,255,255,0.12)' -stroke '#5b8fe6' -strokewidth 1 \
    -draw "roundrectangle 0,0 189,31 7,7" -stroke none -font "$font" -pointsize 16 -fill white \
    -gravity center -annotate +0+0 "$1" png:-
}

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
layers=()
y=92
for ((i = 0; i < ${#rows[@]}; i += 2)); do
  cap "${rows[i]}" > "$work/cap$i.png"
  layers+=("$work/cap$i.png" -geometry +90+$y -composite
           -fill '#dce7fa' -pointsize 16 -annotate +300+$((y + 6)) "${rows[i + 1]}")
  y=$((y + 40))
done

convert -size 900x460 gradient:'#15305e-#08152c' -font "$font" \
  -fill white -pointsize 28 -gravity north -annotate +0+30 "播放器使用说明" \
  -gravity northwest "${layers[@]}" \
  -fill '#0071e1' -draw "roundrectangle 330,$((y + 8)) 570,$((y + 44)) 18,18" \
  -fill white -pointsize 17 -gravity north -annotate +0+$((y + 15)) "点击任意处开始观看" \
  -fill '#8ea6cc' -pointsize 13 -annotate +0+$((y + 52)) "本说明只在第一次打开播放器时出现" \
  -strip -define png:color-type=2 "$out"
