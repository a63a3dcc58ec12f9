#!/usr/bin/env bash
# The 7z decoder in C from Debian's 7zip source package: SZ.DLL compiles these sources in.
# Only the C folder is kept, in the cache under its source version.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../env.sh"
. "$VELMORA_ROOT/scripts/source-package.sh"

version="$(source_version 7zip)"

# keep DEST (run inside the source tree)
keep() {
  mkdir -p "$1"
  cp -r C "$1/"
}

cached_build 7zip "$version" source "$SEVENZIP_SOURCE" keep
