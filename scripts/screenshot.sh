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

source "$root/scripts/window-picture.sh"
prepare_program "$root" "$build"

xvfb_pid=""
app_pid=""
cleanup() {
  stop_process "$app_pid"
  stop_process "$xvfb_pid"
  return 0
}
trap cleanup EXIT
start_virtual_display 1024x768

# 96 dots per inch: the window comes out at 4/5 of its design size, and "Старт" is where the
# click below expects it.
QT_QPA_PLATFORM=xcb QT_FONT_DPI=96 "$program" --simulate="$kind" &
app_pid=$!
picture_after_start 20 "$settle" "$out"
