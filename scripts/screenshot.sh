#!/usr/bin/env bash
# Takes a picture of the running window: k5861 on its built-in simulated wattmeter, on a virtual
# X server, after "Старт" and a full poll cycle. Saves docs/screenshot.png, or the path in $1.
#   scripts/screenshot.sh [OUTPUT.png]
# Environment: K5861_BUILD_DIR (default build/), K5861_SIMULATE (kind letter, default P),
# K5861_SETTLE_SECONDS (time given to the poll cycle, default 12), K5861_TREND_PICTURE (a path:
# then F11 shows the trend of those seconds, the three voltages are checked beside the
# currents, and its picture is saved there too).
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
if [ -n "${K5861_TREND_PICTURE:-}" ]; then
  main=$(xdotool search --onlyvisible --name '^k5861$' | head -n 1)
  xdotool windowfocus "$main" key F11
  sleep 2
  trend=$(xdotool search --onlyvisible --name 'Тренд показаний' | head -n 1 || true)
  if [ -z "$trend" ]; then
    echo "screenshot: the trend window did not appear" >&2
    exit 1
  fi
  # The voltages beside the currents: their unit takes the right axis. The series' check boxes
  # stand in a column at the left, one a line 24 pixels apart, Ua, Ub and Uc fourth to sixth
  # (K5861_TREND_CHECKS: the boxes' centres to click, "x,y ..." inside the trend window).
  checks=${K5861_TREND_CHECKS-26,128 26,152 26,176}
  for point in $checks; do
    xdotool mousemove --window "$trend" "${point%,*}" "${point#*,}" click 1
    sleep 1  # apart, so that no two clicks make a double click
  done
  xdotool mousemove --window "$trend" 5 5
  sleep 1
  import -window "$trend" "png:$K5861_TREND_PICTURE.tmp"
  mv "$K5861_TREND_PICTURE.tmp" "$K5861_TREND_PICTURE"
  echo "saved $K5861_TREND_PICTURE"
fi
