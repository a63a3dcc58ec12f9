#!/usr/bin/env bash
# Runs one Windows program of the win64 build under Wine with the project's prefix
# and the GBK code page. CTest uses it as the emulator of the cross build.
# The program's output goes through a file: services that Wine starts on the way
# (rpcss, explorer) would otherwise inherit the caller's pipe and hold it open.
. "$(dirname "${BASH_SOURCE[0]}")/env.sh"
out="$(mktemp)"
env "${WINE_LOCALE[@]}" "$WINE64" "$@" >"$out" 2>&1
rc=$?
cat "$out"
rm -f "$out"
exit $rc
