#!/usr/bin/env bash
# OpenSSL 3 from Debian's source package, cross-built for win64 and win32 as DLLs
# (libcrypto for the cipher helpers, libssl for the download engine's TLS).
# Built without assembler; kept in the cache under its source version.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../env.sh"
. "$VELMORA_ROOT/scripts/source-package.sh"

version="$(source_version openssl)"

# build CONFIGURE-TARGET TRIPLET DLL-SUFFIX DEST (run inside the source tree)
build() {
  local target=$1 triplet=$2 suffix=$3 dest=$4
  ./Configure "$target" shared no-asm no-tests no-engine no-module \
    --cross-compile-prefix="$triplet-" --prefix="$dest" --libdir=lib >/dev/null
  make -s -j"$(nproc)" build_libs >/dev/null
  make -s install_dev >/dev/null
  mkdir -p "$dest/bin"
  cp "libcrypto-3$suffix.dll" "libssl-3$suffix.dll" "$dest/bin/"
}

cached_build openssl "$version" win64 "$OPENSSL_WIN64" build mingw64 x86_64-w64-mingw32 -x64
cached_build openssl "$version" win32 "$OPENSSL_WIN32" build mingw i686-w64-mingw32 ""
