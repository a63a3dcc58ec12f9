#!/usr/bin/env bash
# The published jQuery 3.2.1 minified script, which the download view can run in its
# page. Debian's libjs-jquery is another version, so the package comes from the npm
# registry; its file is checked against the published digest before the build embeds it.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../env.sh"

version=3.2.1
digest=87083882cc6015984eb0411a99d3981817f5dc5c90ba24f0940420c5548d82de
dest="$VELMORA_CACHE/jquery-$version"
file="$dest/jquery.min.js"

if [ -f "$file" ] && echo "$digest  $file" | sha256sum -c --status; then
  ln -sfn "$dest" "$JQUERY_DIR"
  exit 0
fi
echo "setup: fetching jquery $version"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
(cd "$work" && npm pack --silent "jquery@$version" >/dev/null && tar -xzf "jquery-$version.tgz")
if ! echo "$digest  $work/package/dist/jquery.min.js" | sha256sum -c --status; then
  echo "setup: jquery $version does not have the published digest" >&2
  exit 1
fi
mkdir -p "$dest"
cp "$work/package/dist/jquery.min.js" "$file.part"
mv "$file.part" "$file"
ln -sfn "$dest" "$JQUERY_DIR"
