#!/usr/bin/env bash
# One idempotent command that makes this machine able to build and test the
# programs: Debian packages, the zh_CN locale Wine needs for GBK texts, the
# third-party libraries cross-built into a cache outside the clone, and the
# project's Wine prefix. A second run only checks and returns.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/env.sh"

packages=(
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix   # the two cross compilers
  cmake make ninja-build                                # build
  wine wine64                                           # runs the win64 build
  xvfb xauth                                            # virtual display for GUI tests
  xdotool                                               # key presses on the virtual display, as a keyboard gives them
  imagemagick                                           # screenshots of windows
  locales fonts-wqy-microhei                            # GBK code page in Wine, CJK glyphs
  googletest                                            # unit-test sources, built with the cross compiler
  nlohmann-json3-dev                                    # JSON documents
  python3 python3-pytest                                # system tests
  python3-cryptography                                  # AES of the fake web service's relay side
  openssl                                               # test certificates for the HTTPS tests
  dpkg-dev                                              # apt-get source for third-party sources
  clang libclang-rt-14-dev                              # native sanitizer and fuzzer builds
  nodejs                                                # a real JavaScript parser for escaping tests; its npm fetches jQuery
  nginx-light                                           # real web server for download tests
  openssl                                               # a test certificate for the engine's https test
  curl                                                  # native downloads the engine's benchmark compares with
  perl                                                  # OpenSSL's Configure
  nasm                                                  # FFmpeg's assembler
  7zip                                                  # 7zz packs the installer's payload
  ffmpeg                                                # makes the demo's and the tests' media
  pulseaudio pulseaudio-utils libasound2-plugins        # a sound device that plays in real time, for pace tests
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Wine's ANSI code page follows the Unix locale, and only a generated locale counts.
if ! locale -a 2>/dev/null | grep -qi '^zh_CN\.utf-\?8$'; then
  sed -i 's/^# *\(zh_CN.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^zh_CN.UTF-8 UTF-8' /etc/locale.gen || echo 'zh_CN.UTF-8 UTF-8' >> /etc/locale.gen
  locale-gen >/dev/null
fi

# Source packages of the third-party libraries come from Debian's deb-src entries.
if [ ! -f /etc/apt/sources.list.d/velmora-src.sources ]; then
  sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
    > /etc/apt/sources.list.d/velmora-src.sources
  apt-get update -qq
fi

mkdir -p "$VELMORA_CACHE"
# Helpers in other work trees may run setup at the same moment: build each piece once.
exec 9>"$VELMORA_CACHE/.lock"
flock 9
for piece in "$here"/setup.d/*.sh; do
  bash "$piece"
done
flock -u 9

bash "$here/wine-prefix.sh"
