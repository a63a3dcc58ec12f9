# Starts a virtual display and a primed, persistent wineserver for this run, and
# stops both when the calling script exits (sourced, not run).
start_display() {
  local fd_file
  fd_file="$(mktemp)"
  Xvfb -displayfd 1 -screen 0 1920x1080x24 -nolisten tcp >"$fd_file" 2>/dev/null &
  XVFB_PID=$!
  for _ in $(seq 100); do [ -s "$fd_file" ] && break; sleep 0.1; done
  export DISPLAY=":$(head -n1 "$fd_file")"
  rm -f "$fd_file"
  # Wine's background services must not inherit the runner's output pipes.
  /usr/lib/wine/wineserver -p >/dev/null 2>&1 </dev/null || true  # one may already run for this prefix
  env "${WINE_LOCALE[@]}" "$WINE64" cmd /c exit >/dev/null 2>&1 </dev/null || true
  # Wine ends its desktop a moment after the last program that used it; a program started
  # in that moment gets no windows. One waiting window driver keeps the desktop for the run.
  local driver="$VELMORA_BUILD/win64/tools/windriver.exe"
  if [ -f "$driver" ]; then
    env "${WINE_LOCALE[@]}" "$WINE64" "$driver" wait "velmora: the run's desktop" 86400000 >/dev/null 2>&1 </dev/null &
    DESKTOP_KEEPER_PID=$!
  fi
  trap stop_display EXIT
}

stop_display() {
  [ -n "${DESKTOP_KEEPER_PID:-}" ] && kill "$DESKTOP_KEEPER_PID" 2>/dev/null || true
  /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true
}
