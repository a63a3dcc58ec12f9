#!/usr/bin/env bash
# Every test: builds both Windows presets and the native sanitizer build, runs the
# native unit tests, the unit tests under Wine, and the system tests under Wine,
# all on one virtual display.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/env.sh"
. "$VELMORA_ROOT/scripts/display.sh"
bash "$VELMORA_ROOT/scripts/build.sh" win64 win32 native
cd "$VELMORA_ROOT"
start_display

status=0
ctest --preset native || status=1
ctest --preset win64 || status=1
/usr/bin/python3 -m pytest -q tests/system || status=1
exit $status
