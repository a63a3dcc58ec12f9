#!/usr/bin/env bash
# FFmpeg's libraries from Debian's source package, cross-built as DLLs for win64 and win32:
# the media engine's demuxers, decoders, picture scaling, sound resampling and tempo. An
# LGPL build (no --enable-gpl, no --enable-nonfree), with assembler and Windows threads, and
# none of the programs, encoders, muxers, protocols or devices (the engine reads through an
# I/O context of its own). The decoders and demuxers are those of the media users download
# and the servers they play from; every parser and bitstream filter stays, since decoders
# and demuxers lean on them. The MinGW runtime is linked in, so the DLLs import only
# Windows' own libraries and each other. Kept in the cache under its source version.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../env.sh"
. "$VELMORA_ROOT/scripts/source-package.sh"

version="$(source_version ffmpeg)"

decoders=(
  h264 hevc vp8 vp9 mpeg1video mpeg2video mpeg4 msmpeg4v1 msmpeg4v2 msmpeg4v3 h263 h263i h263p
  flv vp6 vp6a vp6f rv10 rv20 rv30 rv40 wmv1 wmv2 wmv3 wmv3image vc1 vc1image theora mjpeg
  aac aac_latm aac_fixed mp1 mp1float mp2 mp2float mp3 mp3float mp3adu mp3on4 opus vorbis
  ac3 ac3_fixed eac3 dca truehd mlp flac alac wmav1 wmav2 wmapro wmavoice wmalossless
  cook atrac3 atrac3p sipr ra_144 ra_288 ralf amrnb amrwb gsm gsm_ms 'pcm_*' 'adpcm_*'
  srt subrip ass ssa mov_text webvtt text
)
demuxers=(
  mov matroska avi flv live_flv mpegts mpegtsraw mpegps mpegvideo rm asf asf_o ogg
  mp3 aac ac3 eac3 flac wav w64 h264 hevc m4v dts dtshd truehd amr amrnb amrwb vc1 mjpeg
  srt ass webvtt
)
filters=(abuffer abuffersink atempo aformat aresample anull)

join() { local IFS=,; echo "$*"; }

# build ARCH TRIPLET DEST (run inside the source tree)
build() {
  local arch=$1 triplet=$2 dest=$3
  ./configure --prefix="$dest" --enable-cross-compile --target-os=mingw32 --arch="$arch" \
    --cross-prefix="$triplet-" --cc="$triplet-gcc-posix" --cxx="$triplet-g++-posix" \
    --enable-shared --disable-static --disable-programs --disable-doc --disable-debug \
    --disable-autodetect --enable-w32threads --disable-pthreads \
    --disable-avdevice --disable-postproc --disable-network --disable-devices --disable-protocols \
    --disable-encoders --disable-muxers --disable-hwaccels \
    --disable-decoders --enable-decoder="$(join "${decoders[@]}")" \
    --disable-demuxers --enable-demuxer="$(join "${demuxers[@]}")" \
    --disable-filters --enable-filter="$(join "${filters[@]}")" \
    --extra-ldflags="-static-libgcc -static" >/dev/null
  make -s -j"$(nproc)" >/dev/null
  make -s install >/dev/null
  # Only what is linked against nothing but Windows and each other may ship.
  local dll
  for dll in "$dest"/bin/*.dll; do
    if "$triplet-objdump" -p "$dll" | awk '/DLL Name:/{print $3}' |
       grep -viE '^(kernel32|msvcrt|bcrypt|user32|advapi32|ole32|(av|sw)[a-z]+-[0-9]+)\.dll$'; then
      echo "setup: $dll imports a library that does not ship" >&2
      return 1
    fi
  done
}

# The two widths build side by side: the configure step runs on one core.
cached_build ffmpeg "$version" win64 "$FFMPEG_WIN64" build x86_64 x86_64-w64-mingw32 &
win64=$!
cached_build ffmpeg "$version" win32 "$FFMPEG_WIN32" build x86 i686-w64-mingw32 &
win32=$!
wait $win64
wait $win32
