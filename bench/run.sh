#!/usr/bin/env bash
# Builds the win64 programs, starts a virtual display and runs the benchmarks, or only
# those named (engine_throughput, ajax_relay).
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../scripts/env.sh"
. "$VELMORA_ROOT/scripts/display.sh"
bash "$VELMORA_ROOT/scripts/build.sh" win64 >/dev/null
start_display
names=("$@")
[ ${#names[@]} -gt 0 ] || names=(engine_throughput ajax_relay)
for name in "${names[@]}"; do
  /usr/bin/python3 "$VELMORA_ROOT/bench/$name.py"
done
