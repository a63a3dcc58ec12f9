#!/usr/bin/env bash
# Builds the given presets (default: all three) after the setup.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/env.sh"
bash "$VELMORA_ROOT/scripts/setup.sh"
cd "$VELMORA_ROOT"
for preset in "${@:-win64 win32 native}"; do
  for p in $preset; do
    cmake --preset "$p" >/dev/null
    cmake --build --preset "$p"
    case "$p" in win32|win64) bash "$VELMORA_ROOT/scripts/package.sh" "$p" ;; esac
  done
done
