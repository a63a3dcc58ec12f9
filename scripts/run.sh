#!/usr/bin/env bash
# Builds what the main program needs and starts it under Wine, on $DISPLAY when
# there is one, else on a virtual display of its own. Arguments go to the program.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/env.sh"
bash "$VELMORA_ROOT/scripts/build.sh" win64
if [ -z "${DISPLAY:-}" ]; then
  . "$VELMORA_ROOT/scripts/display.sh"
  start_display
  echo "run: no display given; the program runs on the virtual display $DISPLAY"
fi
cd "$VELMORA_BUILD/win64/bin"
env "${WINE_LOCALE[@]}" "$WINE64" "Velmora下载器.exe" "$@"
