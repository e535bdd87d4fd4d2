#!/usr/bin/env bash
# Takes a picture of the Windows build's window under Wine: k5861.exe on its built-in simulated
# wattmeter (the in-process line "SIM"), on a virtual X server, after "Старт" and a full poll
# cycle. Saves docs/screenshot-windows.png, or the path in $1. Needs scripts/build-windows.sh.
# Environment: K5861_WINDOWS_BUILD_DIR (default build-windows/), K5861_SETTLE_SECONDS (default 12).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${K5861_WINDOWS_BUILD_DIR:-$root/build-windows}
out=${1:-$root/docs/screenshot-windows.png}
settle=${K5861_SETTLE_SECONDS:-12}
[ -x "$build/bin/k5861.exe" ] || { echo "screenshot-windows: run scripts/build-windows.sh first" >&2; exit 1; }
source "$root/scripts/wine-env.sh"
source "$root/scripts/window-picture.sh"

app_pid=""
stop_app() {
  [ -n "$app_pid" ] || return 0
  kill "$app_pid" 2>/dev/null || true
  for _ in $(seq 50); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -9 "$app_pid" 2>/dev/null || true
  app_pid=""
}
trap 'stop_app; wine_cleanup' EXIT

# Wine's own messages (and those of a wineserver it starts) go to a log, not the terminal.
wine "$build/bin/k5861.exe" --simulate > "$build/screenshot-windows.log" 2>&1 &
app_pid=$!
# Wine lays the window out at 96 dots per inch.
picture_after_start 60 "$settle" "$out"
