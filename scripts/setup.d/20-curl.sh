#!/usr/bin/env bash
# libcurl from Debian's source package, cross-built as a static library for win64 and
# win32 against the project's OpenSSL: the download engine's transport. Only HTTP and
# HTTPS; certificates are checked against the Windows certificate store at run time,
# so no CA bundle is built in. Kept in the cache under its source version.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../env.sh"
. "$VELMORA_ROOT/scripts/source-package.sh"

version="$(apt-cache showsrc curl | awk '/^Version:/{print $2; exit}')"
[ -n "$version" ] || { echo "setup: no curl source package known" >&2; exit 1; }

# build ARCH TRIPLET OPENSSL LINK
build() {
  local arch=$1 triplet=$2 openssl=$3 link=$4
  local dest="$VELMORA_CACHE/curl-$version/$arch"
  if [ ! -f "$dest/.done" ]; then
    echo "setup: building libcurl $version for $arch"
    local work="$VELMORA_CACHE/curl-$version/src-$arch"
    rm -rf "$dest"
    unpack_source curl "$version" "$work"
    (
      cd "$work/tree"
      ./configure --host="$triplet" --prefix="$dest" --disable-shared --enable-static \
        --with-openssl="$(readlink -f "$openssl")" --without-ca-bundle --without-ca-path \
        --without-zlib --without-brotli --without-zstd --without-libpsl --without-nghttp2 \
        --without-libidn2 --without-libssh2 --without-librtmp \
        --disable-ftp --disable-file --disable-dict --disable-gopher --disable-imap --disable-pop3 \
        --disable-smtp --disable-rtsp --disable-mqtt --disable-smb --disable-telnet --disable-tftp \
        --disable-ldap --disable-ldaps --disable-cookies --disable-alt-svc --disable-hsts \
        --disable-manual --enable-threaded-resolver >/dev/null
      make -s -j"$(nproc)" -C lib >/dev/null
      make -s -C lib install >/dev/null
      make -s -C include install >/dev/null
    )
    rm -rf "$work"
    touch "$dest/.done"
  fi
  ln -sfn "$dest" "$link"
}

build win64 x86_64-w64-mingw32 "$OPENSSL_WIN64" "$CURL_WIN64"
build win32 i686-w64-mingw32 "$OPENSSL_WIN32" "$CURL_WIN32"
