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

bash "$root/scripts/install-deps.sh" "$root/scripts/packages-build.txt" \
  "$root/scripts/packages-run.txt" "$root/scripts/packages-screenshot.txt"
K5861_BUILD_DIR=$build K5861_TARGETS=k5861 bash "$root/scripts/build.sh" >/dev/null
program=$build/k5861
source "$root/scripts/window-picture.sh"

display=99
while [ -e "/tmp/.X${display}-lock" ] || [ -e "/tmp/.X11-unix/X${display}" ]; do
  display=$((display + 1))
done

xvfb_pid=""
app_pid=""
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
  rm -f "$main_picture"
  return 0
}
main_picture=$(mktemp --suffix=.png)
trap cleanup EXIT

# Tall enough for the monitor below the main window: no window manager places them.
Xvfb ":$display" -screen 0 1280x1280x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=":$display"
for _ in $(seq 50); do
  xdotool getdisplaygeometry >/dev/null 2>&1 && break
  sleep 0.1
done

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
