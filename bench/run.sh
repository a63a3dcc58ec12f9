#!/usr/bin/env bash
# Builds the win64 programs, starts a virtual display and runs the benchmarks.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../scripts/env.sh"
. "$VELMORA_ROOT/scripts/display.sh"
bash "$VELMORA_ROOT/scripts/build.sh" win64 >/dev/null
start_display
/usr/bin/python3 "$VELMORA_ROOT/bench/engine_throughput.py"
/usr/bin/python3 "$VELMORA_ROOT/bench/task_list.py"
