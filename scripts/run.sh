#!/usr/bin/env bash
# Builds what the main program needs and starts it under Wine, on $DISPLAY when
# there is one, else on a virtual display of its own. Arguments go to the program.
# Without VELMORA_BASE_URL the program talks to a local demonstration of the web
# service (scripts/demo_service.py), which ends with the program; it keeps its port in the
# run folder's "demo_port", so that unfinished downloads continue after a restart.
# The program runs from build/run, a folder of its own that keeps the user's data (config,
# the task list, the downloads) and gets the build's product files (scripts/product_files.txt)
# afresh at every start, so the build output never holds a user's data.
# VELMORA_RUN_FOLDER names a run folder that is already built (a copy of the build's):
# the program starts from there and nothing is built.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/env.sh"
if [ -z "${VELMORA_RUN_FOLDER:-}" ]; then
  bash "$VELMORA_ROOT/scripts/build.sh" win64
  . "$VELMORA_ROOT/scripts/product_files.sh"
  VELMORA_RUN_FOLDER="$VELMORA_BUILD/run"
  while read -r name; do
    from="$VELMORA_BUILD/win64/bin/$name" to="$VELMORA_RUN_FOLDER/$name"
    cmp -s "$from" "$to" && continue
    mkdir -p "$(dirname "$to")"
    # A new file put in place, never one rewritten under a program that may be running.
    cp -a "$from" "$to.new"
    mv -f "$to.new" "$to"
  done < <(product_files win64)
fi
if [ -z "${DISPLAY:-}" ]; then
  . "$VELMORA_ROOT/scripts/display.sh"
  start_display
  echo "run: no display given; the program runs on the virtual display $DISPLAY"
fi
if [ -z "${VELMORA_BASE_URL:-}" ]; then
  demo_out="$(mktemp)"
  /usr/bin/python3 "$VELMORA_ROOT/scripts/demo_service.py" --port-file "$VELMORA_RUN_FOLDER/demo_port" \
    >"$demo_out" &
  demo_pid=$!
  # One EXIT trap only: it also stops the virtual display when this script started one.
  trap 'kill "$demo_pid" 2>/dev/null || true; rm -f "$demo_out"; [ -z "${XVFB_PID:-}" ] || stop_display' EXIT
  for _ in $(seq 300); do
    [ -s "$demo_out" ] && break
    kill -0 "$demo_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -s "$demo_out" ] || { echo "run: the demo service did not start" >&2; exit 1; }
  VELMORA_BASE_URL="$(head -n1 "$demo_out")"
  export VELMORA_BASE_URL
  echo "run: demo web service at $VELMORA_BASE_URL (set VELMORA_BASE_URL to use a real one)"
fi
cd "$VELMORA_RUN_FOLDER"
env "${WINE_LOCALE[@]}" "$WINE64" "Velmora下载器.exe" "$@"
