#!/usr/bin/env bash
# Takes a picture of the traffic monitor: k5861 on its built-in simulated wattmeter with the
# monitor open, on a virtual X server, after "Старт" and some poll cycles. Saves
# docs/screenshot-monitor.png, or the path in $1.
#   scripts/screenshot-monitor.sh [OUTPUT.png]
# Environment: K5861_BUILD_DIR (default build/), K5861_SETTLE_SECONDS (default 6).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=${1:-$root/docs/screenshot-monitor.png}
settle=${K5861_SETTLE_SECONDS:-6}
build=${K5861_BUILD_DIR:-$root/build}

source "$root/scripts/window-picture.sh"
prepare_program "$root" "$build"

xvfb_pid=""
app_pid=""
main_picture=$(mktemp --suffix=.png)
cleanup() {
  stop_process "$app_pid"
  stop_process "$xvfb_pid"
  rm -f "$main_picture"
  return 0
}
trap cleanup EXIT
# Tall enough for the monitor below the main window: no window manager places them.
start_virtual_display 1280x1280

QT_QPA_PLATFORM=xcb QT_FONT_DPI=96 "$program" --simulate=P --monitor &
app_pid=$!
monitor=$(timeout 20 xdotool search --sync --onlyvisible --name '^Монитор обмена$' | head -n 1 || true)
if [ -z "$monitor" ]; then
  echo "screenshot: the monitor did not appear" >&2
  exit 1
fi
xdotool windowmove "$monitor" 0 720
picture_after_start 20 "$settle" "$main_picture" >/dev/null
import -window "$monitor" "png:$out.tmp"
mv "$out.tmp" "$out"
echo "saved $out"
