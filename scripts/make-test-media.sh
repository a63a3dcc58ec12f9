#!/usr/bin/env bash
# The media the tests and the demo play, made with ffmpeg into the folder given (the build
# calls this; nothing here is committed). Small pictures at a low rate, so tests stay quick:
#   frames.mp4      2 min 30 s, 320x240 at 25 frames a second, a key frame each second. Each
#                   picture shows its own frame number as a 4x4 grid of blocks, bit k (from
#                   the least) in row k/4, column k%4: white for 1, grey for 0, under a little
#                   noise that keeps the stream at about 26 KB a second. A 440 Hz tone.
#   tail_index.mp4  the same with its index at its end (not made for streaming).
#   short.mp4       the first 6 s of it.
#   tracks.mp4      1 min of the same pictures with five audio tracks, tones of 440, 660, 880,
#                   1100 and 1320 Hz.
#   demo.mp4        2 min 10 s of a test picture with a tone, for the demonstration.
set -euo pipefail
out="$1"
mkdir -p "$out"
ff=(ffmpeg -v error -nostdin -y)
blocks="color=black:s=4x4:r=25,format=gray,geq=lum='if(mod(floor(N/pow(2,X+4*Y)),2),235,80)',scale=320:240:flags=neighbor,setsar=1,format=yuv420p"
video=(-c:v libx264 -preset veryfast -g 25 -pix_fmt yuv420p)
noisy=(-vf "noise=alls=12:allf=t" -b:v 160k -maxrate 160k -bufsize 320k)
audio=(-c:a aac -b:a 48k -ac 1)

make() {  # make NAME COMMAND...: writes NAME through a partial file
  local name=$1
  shift
  [ -s "$out/$name" ] && return 0
  "$@" "$out/$name.part.mp4"
  mv -f "$out/$name.part.mp4" "$out/$name"
}

make frames.mp4 "${ff[@]}" -f lavfi -i "$blocks" -f lavfi -i "sine=frequency=440:sample_rate=44100" -t 150 \
  "${video[@]}" "${noisy[@]}" "${audio[@]}" -movflags +faststart
make tail_index.mp4 "${ff[@]}" -i "$out/frames.mp4" -c copy
make short.mp4 "${ff[@]}" -i "$out/frames.mp4" -t 6 -c copy -movflags +faststart
tones=()
maps=(-map 0:v)
for i in 0 1 2 3 4; do
  tones+=(-f lavfi -i "sine=frequency=$((440 + 220 * i)):sample_rate=44100")
  maps+=(-map $((i + 1)):a)
done
make tracks.mp4 "${ff[@]}" -f lavfi -i "$blocks" "${tones[@]}" "${maps[@]}" -t 60 "${video[@]}" "${audio[@]}" \
  -movflags +faststart
make demo.mp4 "${ff[@]}" -f lavfi -i "testsrc2=size=640x360:rate=25" \
  -f lavfi -i "sine=frequency=330:sample_rate=44100" -t 130 -c:v libx264 -preset veryfast -g 50 -pix_fmt yuv420p \
  -b:v 300k "${audio[@]}" -movflags +faststart

# The memory tests' media: pictures of full size with stereo sound at 48 kHz.
#   clip_720p.mp4   6 s of a 720p test picture.
#   clip_4k.mp4     3 s of a 4K test picture.
sound=(-f lavfi -i "sine=frequency=440:sample_rate=48000" -c:a aac -b:a 128k -ac 2)
make clip_720p.mp4 "${ff[@]}" -f lavfi -i "testsrc2=size=1280x720:rate=25" "${sound[@]}" -t 6 \
  -c:v libx264 -preset veryfast -g 50 -pix_fmt yuv420p -b:v 2M -movflags +faststart
make clip_4k.mp4 "${ff[@]}" -f lavfi -i "testsrc2=size=3840x2160:rate=25" "${sound[@]}" -t 3 \
  -c:v libx264 -preset ultrafast -g 50 -pix_fmt yuv420p -b:v 15M -movflags +faststart
