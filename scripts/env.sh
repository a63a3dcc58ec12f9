# Shared settings of the setup, build and test scripts (sourced, not run).
VELMORA_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
: "${VELMORA_CACHE:=${XDG_CACHE_HOME:-$HOME/.cache}/velmora}"
: "${VELMORA_BUILD:=$VELMORA_ROOT/build}"
export VELMORA_ROOT VELMORA_CACHE VELMORA_BUILD
export WINEPREFIX="$VELMORA_BUILD/wine"
export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
# Wine takes its ANSI code page (936, GBK) from the locale; set only around Wine.
WINE_LOCALE=(LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8)
WINE64=/usr/lib/wine/wine64
# The setup points this link at the build of the current source version.
export OPENSSL_WIN64="$VELMORA_CACHE/openssl-win64"
export OPENSSL_WIN32="$VELMORA_CACHE/openssl-win32"
export CURL_WIN64="$VELMORA_CACHE/curl-win64"
export CURL_WIN32="$VELMORA_CACHE/curl-win32"
export JQUERY_DIR="$VELMORA_CACHE/jquery"
export SEVENZIP_SOURCE="$VELMORA_CACHE/7zip-source"
export FFMPEG_WIN64="$VELMORA_CACHE/ffmpeg-win64"
export FFMPEG_WIN32="$VELMORA_CACHE/ffmpeg-win32"
