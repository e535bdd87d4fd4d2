#!/usr/bin/env bash
# Takes a picture of the running window: k5861 on its built-in simulated wattmeter, on a virtual
# X server, after "Старт" and a full poll cycle. Saves docs/screenshot.png, or the path in $1.
#   scripts/screenshot.sh [OUTPUT.png]
# Environment: K5861_BUILD_DIR (default build/), K5861_SIMULATE (kind letter, default P),
# K5861_SETTLE_SECONDS (time given to the poll cycle, default 12).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=${1:-$root/docs/screenshot.png}
kind=${K5861_SIMULATE:-P}
settle=${K5861_SETTLE_SECONDS:-12}
build=${K5861_BUILD_DIR:-$root/build}

bash "$root/scripts/install-deps.sh" "$root/scripts/packages-build.txt" \
  "$root/scripts/packages-run.txt" "$root/scripts/packages-screenshot.txt"
K5861_BUILD_DIR=$build K5861_TARGETS=k5861 bash "$root/scripts/build.sh" >/dev/null
program=$build/k5861
source "$root/scripts/window-picture.sh"

# A free display number for the virtual X server.
display=99
while [ -e "/tmp/.X${display}-lock" ] || [ -e "/tmp/.X11-unix/X${display}" ]; do
  display=$((display + 1))
done

xvfb_pid=""
app_pid=""
# Ends a process and waits for it a few seconds at most; one that lingers is killed.
stop() {
  local pid=$1
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -9 "$pid" 2>/dev/null || true
}
cleanup() {
  stop "$app_pid"
  stop "$xvfb_pid"
  return 0
}
trap cleanup EXIT

Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=":$display"
for _ in $(seq 50); do
  xdotool getdisplaygeometry >/dev/null 2>&1 && break
  sleep 0.1
done

# 96 dots per inch: the window comes out at 4/5 of its design size, and "Старт" is where the
# click below expects it.
QT_QPA_PLATFORM=xcb QT_FONT_DPI=96 "$program" --simulate="$kind" &
app_pid=$!
picture_after_start 20 "$settle" "$out"
