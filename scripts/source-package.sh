# unpack_source PACKAGE VERSION WORK: Debian's source package of that version, unpacked
# with its patches into WORK/tree (sourced by the setup pieces, not run).
unpack_source() {
  local package=$1 version=$2 work=$3
  rm -rf "$work"
  mkdir -p "$work"
  (cd "$work" && apt-get source -qq --download-only "$package=$version" >/dev/null &&
    dpkg-source -x --no-copy ./*.dsc tree >/dev/null)
}
