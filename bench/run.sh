#!/usr/bin/env bash
# Builds the win64 programs, starts a virtual display and runs the benchmarks:
#   bash bench/run.sh [--repeats N] [--engine-dll PATH]   the engine against native curl
#   bash bench/run.sh probe [NAME...]                     bare loops: where the time goes
#   bash bench/run.sh player [--rounds N] [--clips 1080p,4k]   the player beside mpv and ffmpeg
set -euo pipefail
# One fixed address-space layout, as the tests run: Wine now and then fails to start a
# program when the layout is random.
if [ -z "${VELMORA_FIXED_LAYOUT:-}" ]; then
  export VELMORA_FIXED_LAYOUT=1
  exec setarch "$(uname -m)" -R bash "${BASH_SOURCE[0]}" "$@"
fi
. "$(dirname "${BASH_SOURCE[0]}")/../scripts/env.sh"
. "$VELMORA_ROOT/scripts/display.sh"
bash "$VELMORA_ROOT/scripts/build.sh" win64 >/dev/null
start_display
if [ "${1:-}" = player ]; then
  shift
  /usr/bin/python3 "$VELMORA_ROOT/bench/player_playback.py" "$@"
elif [ "${1:-}" = probe ]; then
  shift
  /usr/bin/python3 "$VELMORA_ROOT/bench/engine_probe.py" "$@"
else
  /usr/bin/python3 "$VELMORA_ROOT/bench/engine_throughput.py" "$@"
  /usr/bin/python3 "$VELMORA_ROOT/bench/task_list.py"
  /usr/bin/python3 "$VELMORA_ROOT/bench/archiver_throughput.py"
  /usr/bin/python3 "$VELMORA_ROOT/bench/ajax_relay.py"
  /usr/bin/python3 "$VELMORA_ROOT/bench/player_playback.py"
fi
