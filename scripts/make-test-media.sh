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
# and, in formats/, 10 s each of the same numbered pictures (without the noise) and a 440 Hz
# tone in the containers and codecs users meet, named CODECS.CONTAINER (see below); pictures
# 854 and 321 pixels wide, whose rows are no multiple of 4 bytes; sound alone (4 s); and
# 18 s with a subtitle track inside that shows "WWWW MMMM" from 6 to 9 s and from 12 to 15 s.
set -euo pipefail
out="$1"
mkdir -p "$out"
ff=(ffmpeg -v error -nostdin -y)
blocks_of() {  # blocks_of WIDTH HEIGHT: the numbered pictures at that size
  echo "color=black:s=4x4:r=25,format=gray,geq=lum='if(mod(floor(N/pow(2,X+4*Y)),2),235,80)',scale=$1:$2:flags=neighbor,setsar=1,format=yuv420p"
}
blocks="$(blocks_of 320 240)"
video=(-c:v libx264 -preset veryfast -g 25 -pix_fmt yuv420p)
noisy=(-vf "noise=alls=12:allf=t" -b:v 160k -maxrate 160k -bufsize 320k)
audio=(-c:a aac -b:a 48k -ac 1)

make() {  # make NAME COMMAND...: writes NAME through a partial file of the same kind
  local name=$1 part="$out/${1%.*}.part.${1##*.}"
  shift
  [ -s "$out/$name" ] && return 0
  "$@" "$part"
  mv -f "$part" "$out/$name"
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

# ---- formats/ ----
mkdir -p "$out/formats"
tone() { echo "sine=frequency=440:sample_rate=$1"; }
six=(-af "pan=5.1|FL=c0|FR=c0|FC=c0|LFE=c0|BL=c0|BR=c0")
x264=(-c:v libx264 -preset veryfast -pix_fmt yuv420p)
x265=(-c:v libx265 -preset ultrafast -x265-params log-level=error)
# libvpx spreads over every core and then crawls on a busy machine: one thread is quicker.
vp9=(-c:v libvpx-vp9 -threads 1 -deadline realtime -cpu-used 8 -b:v 100k)
vp8=(-c:v libvpx -threads 1 -deadline realtime -cpu-used 16 -b:v 200k)
aac=(-c:a aac -b:a 48k)
opus=(-c:a libopus -b:a 48k)
mp3=(-c:a libmp3lame -b:a 64k)
formats() {  # formats NAME WIDTH HEIGHT RATE OPTIONS...: 10 s of numbered pictures and the tone
  local name=$1 width=$2 height=$3 rate=$4
  shift 4
  make "formats/$name" "${ff[@]}" -f lavfi -i "$(blocks_of "$width" "$height")" -f lavfi -i "$(tone "$rate")" \
    -t 10 "$@"
}
formats h264_flac.mkv 320 240 44100 "${x264[@]}" -c:a flac
formats hevc_ac3_51.mkv 320 240 48000 "${x265[@]}" -c:a ac3 "${six[@]}"
formats hevc_aac.mp4 320 240 44100 "${x265[@]}" -tag:v hvc1 "${aac[@]}"
formats vp9_opus.webm 320 240 48000 "${vp9[@]}" "${opus[@]}"
formats vp8_vorbis.webm 320 240 44100 "${vp8[@]}" -c:a libvorbis
formats mpeg4_mp3.avi 320 240 44100 -c:v mpeg4 -q:v 4 "${mp3[@]}"
formats flv1_mp3.flv 320 240 44100 -c:v flv -b:v 300k "${mp3[@]}"
formats h264_aac.flv 320 240 44100 "${x264[@]}" "${aac[@]}"
formats rv20_ra144.rm 320 240 8000 -c:v rv20 -b:v 200k -c:a real_144 -ac 1
formats h264_aac.ts 320 240 44100 "${x264[@]}" "${aac[@]}"
formats mpeg2_mp2.mpg 320 240 44100 -c:v mpeg2video -b:v 400k -c:a mp2 -b:a 96k
formats wmv2_wmav2.wmv 320 240 44100 -c:v wmv2 -b:v 300k -c:a wmav2 -b:a 64k
formats theora_vorbis.ogv 320 240 44100 -c:v libtheora -q:v 6 -c:a libvorbis
formats mjpeg_pcm.mov 320 240 44100 -c:v mjpeg -q:v 5 -c:a pcm_s16le
formats h264_aac_mono_22k.mp4 320 240 22050 "${x264[@]}" -c:a aac -b:a 32k -ac 1
formats h264_aac_854x480.mp4 854 480 44100 "${x264[@]}" "${aac[@]}"
formats vp9_opus_854x480.webm 854 480 48000 "${vp9[@]}" "${opus[@]}"
formats vp9_opus_321x241.webm 321 241 48000 "${vp9[@]}" "${opus[@]}"
make formats/aac.m4a "${ff[@]}" -f lavfi -i "$(tone 44100)" -t 4 "${aac[@]}"
cues="$out/formats/cues.srt"
printf '1\n00:00:06,000 --> 00:00:09,000\nWWWW MMMM\n\n2\n00:00:12,000 --> 00:00:15,000\nWWWW MMMM\n' >"$cues"
make formats/h264_aac_srt.mkv "${ff[@]}" -f lavfi -i "$blocks" -f lavfi -i "$(tone 44100)" -i "$cues" \
  -map 0:v -map 1:a -map 2:s -t 18 "${x264[@]}" "${aac[@]}" -c:s srt -metadata:s:s:0 language=eng \
  -metadata:s:s:0 title=English

# The sound tests' media: 40 s of the numbered pictures with a beep at the start of each
# second, 0.2 s long, of 500, 700, 950 and 1300 Hz in turn (second k has the k % 4th), so
# that a recording tells which second it heard and when. No two of the tones stand a speed
# of the player's panel apart, so a beep played at the wrong pitch is told from another.
#   beeps_22k.mp4  mono at 22.05 kHz;  beeps_44k.mp4  mono at 44.1 kHz;  beeps_48k.mp4  stereo at 48 kHz
beep="aevalsrc=exprs='st(0,mod(floor(t),4));if(lt(t-floor(t),0.2),0.5*sin(2*PI*t*(500+200*eq(ld(0),1)+450*eq(ld(0),2)+800*eq(ld(0),3))),0)'"
for sound in "22k 22050 1" "44k 44100 1" "48k 48000 2"; do
  read -r name rate channels <<<"$sound"
  make "beeps_$name.mp4" "${ff[@]}" -f lavfi -i "$blocks" -f lavfi -i "$beep:s=$rate" -t 40 "${video[@]}" \
    -c:a aac -b:a 64k -ac "$channels" -movflags +faststart
done

# The memory tests' media: pictures of full size with stereo sound at 48 kHz.
#   clip_720p.mp4   6 s of a 720p test picture.
#   clip_4k.mp4     3 s of a 4K test picture.
sound=(-f lavfi -i "sine=frequency=440:sample_rate=48000" -c:a aac -b:a 128k -ac 2)
make clip_720p.mp4 "${ff[@]}" -f lavfi -i "testsrc2=size=1280x720:rate=25" "${sound[@]}" -t 6 \
  -c:v libx264 -preset veryfast -g 50 -pix_fmt yuv420p -b:v 2M -movflags +faststart
make clip_4k.mp4 "${ff[@]}" -f lavfi -i "testsrc2=size=3840x2160:rate=25" "${sound[@]}" -t 3 \
  -c:v libx264 -preset ultrafast -g 50 -pix_fmt yuv420p -b:v 15M -movflags +faststart
