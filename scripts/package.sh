#!/usr/bin/env bash
# Makes the product package of a preset's build: the product files that
# scripts/product_files.txt names, taken from the run folder build/PRESET/bin, plus the
# antivirus notice, programs and DLLs stripped of their debug information (which stays in the
# build tree), packed by 7zz as one solid LZMA2 archive with the BCJ filter and appended to a
# stripped copy of installer.exe:
#   build/PRESET/package/installer.exe
# The archive also holds its own list of entries, which the uninstaller removes. Packaging
# fails when a listed file is missing, or when a program or DLL lies in the run folder that the
# list does not name (installer.exe, which carries the package, aside).
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/env.sh"
. "$VELMORA_ROOT/scripts/product_files.sh"
preset=${1:?usage: package.sh win64|win32}
case "$preset" in
  win64) strip=x86_64-w64-mingw32-strip ;;
  win32) strip=i686-w64-mingw32-strip ;;
  *) echo "package: unknown preset $preset" >&2; exit 2 ;;
esac
build="$VELMORA_BUILD/$preset"
run="$build/bin"
out="$build/package"
stage="$out/stage"
list_name=product_files.lst
[ -f "$run/installer.exe" ] || { echo "package: $run/installer.exe is not built" >&2; exit 1; }

rm -rf "$out"
mapfile -t product < <(product_files "$preset")
missing=()
for name in "${product[@]}"; do [ -f "$run/$name" ] || missing+=("$name"); done
[ ${#missing[@]} -eq 0 ] || { echo "package: $run lacks the listed product files: ${missing[*]}" >&2; exit 1; }
unlisted="$(cd "$run" && find . -type f \( -iname '*.exe' -o -iname '*.dll' \) -printf '%P\n' |
            grep -vxF -f <(printf '%s\n' installer.exe "${product[@]}") || true)"
[ -z "$unlisted" ] || { echo "package: programs or DLLs in $run that scripts/product_files.txt does not name:" \
                          "${unlisted//$'\n'/ }" >&2; exit 1; }
mkdir -p "$stage"
(cd "$run" && cp -a --parents "${product[@]}" "$stage/")
iconv -f UTF-8 -t GBK "$VELMORA_ROOT/assets/setup/antivirus_notice.txt" > "$stage/关于杀毒软件误报的说明.txt"
find "$stage" -type f \( -iname '*.exe' -o -iname '*.dll' \) -exec "$strip" --strip-debug {} \;

# One line per entry, relative, "\" between parts, folders with a trailing "\", in GBK as the
# programs read texts.
(cd "$stage" && { find . -mindepth 1 -type d -printf '%P\\\n'; find . -mindepth 1 ! -type d -printf '%P\n';
                  echo "$list_name"; } | sed 's|/|\\|g' | sort | iconv -f UTF-8 -t GBK) > "$out/$list_name"
mv "$out/$list_name" "$stage/$list_name"
# Line ends as Windows keeps them.
sed -i 's/$/\r/' "$stage/$list_name"

payload="$out/payload.7z"
(cd "$stage" && 7zz a -t7z -bd -y -m0=LZMA2 -mf=BCJ -ms=on -mx=7 "$payload" . >/dev/null)

# The archive must be what the installer's archiver expects: one solid LZMA2 block behind BCJ.
listing="$(7zz l -slt "$payload")"
grep -q '^Solid = +$' <<<"$listing" || { echo "package: payload is not solid" >&2; exit 1; }
grep -q '^Blocks = 1$' <<<"$listing" || { echo "package: payload has more than one block" >&2; exit 1; }
grep -q '^Method = BCJ LZMA2:' <<<"$listing" || grep -q '^Method = LZMA2:.* BCJ$' <<<"$listing" ||
  { echo "package: payload is not LZMA2 with BCJ" >&2; exit 1; }
entries=$(grep -c '^Path = ' <<<"$listing")
expected=$(( $(find "$stage" -mindepth 1 | wc -l) + 1 ))  # the archive's own line comes first
[ "$entries" -eq "$expected" ] || { echo "package: payload holds $entries entries, not $expected" >&2; exit 1; }

"$strip" --strip-debug -o "$out/installer.exe" "$run/installer.exe"
cat "$payload" >> "$out/installer.exe"
echo "package: $out/installer.exe ($(stat -c %s "$out/installer.exe") bytes, $((expected - 1)) entries)"
