#!/usr/bin/env bash
# Every test: builds both Windows presets and the native sanitizer build, runs the
# native unit tests, the unit tests under Wine, and the system tests under Wine,
# all on one virtual display.
set -euo pipefail
# Wine maps a few pages at fixed addresses as each program starts; with the address space
# laid out at random, a start now and then finds one taken and ends at once with code 1
# ("failed to map the shared user data"), which a test reads as a window that never showed
# or a helper that found nothing. The whole run keeps one fixed layout instead.
if [ -z "${VELMORA_FIXED_LAYOUT:-}" ]; then
  export VELMORA_FIXED_LAYOUT=1
  exec setarch "$(uname -m)" -R bash "${BASH_SOURCE[0]}" "$@"
fi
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
