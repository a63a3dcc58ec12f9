#!/usr/bin/env bash
# libcurl from Debian's source package, cross-built as a static library for win64 and
# win32 against the project's OpenSSL: the download engine's transport. Only HTTP and
# HTTPS; certificates are checked against the Windows certificate store at run time,
# so no CA bundle is built in. Kept in the cache under its source version.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../env.sh"
. "$VELMORA_ROOT/scripts/source-package.sh"

version="$(source_version curl)"

# build TRIPLET OPENSSL DEST (run inside the source tree)
build() {
  local triplet=$1 openssl=$2 dest=$3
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
}

cached_build curl "$version" win64 "$CURL_WIN64" build x86_64-w64-mingw32 "$OPENSSL_WIN64"
cached_build curl "$version" win32 "$CURL_WIN32" build i686-w64-mingw32 "$OPENSSL_WIN32"
