#!/usr/bin/env bash
# The project's own Wine prefix, kept inside the build folder and away from
# the machine's home folder.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/env.sh"

if [ ! -f "$WINEPREFIX/.velmora-ready" ]; then
  echo "setup: creating the Wine prefix $WINEPREFIX"
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  env "${WINE_LOCALE[@]}" "$WINE64" wineboot -i >/dev/null 2>&1 </dev/null
  /usr/lib/wine/wineserver -w
  # A new prefix links Desktop, Documents and friends to $HOME: make them real folders here.
  for d in "$WINEPREFIX"/drive_c/users/*/; do
    for link in "$d"*; do
      if [ -L "$link" ]; then rm "$link"; mkdir -p "$link"; fi
    done
  done
  # No window manager runs on the virtual display: unmanaged windows spare Wine its
  # two-second wait for one at every hide and destroy.
  env "${WINE_LOCALE[@]}" "$WINE64" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 </dev/null
  /usr/lib/wine/wineserver -w
  touch "$WINEPREFIX/.velmora-ready"
fi
