#!/usr/bin/env bash
# OpenSSL 3 from Debian's source package, cross-built for win64 and win32 as DLLs
# (libcrypto for the cipher helpers, libssl for the download engine's TLS).
# Built without assembler; kept in the cache under its source version.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../env.sh"
. "$VELMORA_ROOT/scripts/source-package.sh"

version="$(apt-cache showsrc openssl | awk '/^Version:/{print $2; exit}')"
[ -n "$version" ] || { echo "setup: no openssl source package known" >&2; exit 1; }

# build ARCH CONFIGURE-TARGET TRIPLET DLL-SUFFIX LINK
build() {
  local arch=$1 target=$2 triplet=$3 suffix=$4 link=$5
  local dest="$VELMORA_CACHE/openssl-$version/$arch"
  if [ ! -f "$dest/.done" ]; then
    echo "setup: building OpenSSL $version for $arch"
    local work="$VELMORA_CACHE/openssl-$version/src-$arch"
    rm -rf "$dest"
    unpack_source openssl "$version" "$work"
    (
      cd "$work/tree"
      ./Configure "$target" shared no-asm no-tests no-engine no-module \
        --cross-compile-prefix="$triplet-" --prefix="$dest" --libdir=lib >/dev/null
      make -s -j"$(nproc)" build_libs >/dev/null
      make -s install_dev >/dev/null
      mkdir -p "$dest/bin"
      cp "libcrypto-3$suffix.dll" "libssl-3$suffix.dll" "$dest/bin/"
    )
    rm -rf "$work"
    touch "$dest/.done"
  fi
  ln -sfn "$dest" "$link"
}

build win64 mingw64 x86_64-w64-mingw32 -x64 "$OPENSSL_WIN64"
build win32 mingw i686-w64-mingw32 "" "$OPENSSL_WIN32"
