# Helpers of the setup pieces that build third-party libraries from Debian's source
# packages into the cache (sourced by the pieces, not run).

# source_version PACKAGE: the version of Debian's source package, or an error.
source_version() {
  local version
  version="$(apt-cache showsrc "$1" | awk '/^Version:/{print $2; exit}')"
  [ -n "$version" ] || { echo "setup: no $1 source package known" >&2; return 1; }
  echo "$version"
}

# unpack_source PACKAGE VERSION WORK: Debian's source package of that version, unpacked
# with its patches into WORK/tree.
unpack_source() {
  local package=$1 version=$2 work=$3
  rm -rf "$work"
  mkdir -p "$work"
  (cd "$work" && apt-get source -qq --download-only "$package=$version" >/dev/null &&
    dpkg-source -x --no-copy ./*.dsc tree >/dev/null)
}

# cached_build PACKAGE VERSION ARCH LINK COMMAND...: unless the cache already holds
# PACKAGE-VERSION/ARCH, unpacks the source and runs COMMAND DEST inside its tree; then
# points LINK at the result. A build that fails leaves no ".done" and runs again next time.
cached_build() {
  local package=$1 version=$2 arch=$3 link=$4
  shift 4
  local dest="$VELMORA_CACHE/$package-$version/$arch"
  if [ ! -f "$dest/.done" ]; then
    echo "setup: building $package $version for $arch"
    local work="$VELMORA_CACHE/$package-$version/src-$arch"
    rm -rf "$dest"
    unpack_source "$package" "$version" "$work"
    (cd "$work/tree"; "$@" "$dest")  # separate commands, so set -e stops at any failing step
    rm -rf "$work"
    touch "$dest/.done"
  fi
  ln -sfn "$dest" "$link"
}
