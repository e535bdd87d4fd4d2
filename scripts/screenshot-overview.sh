#!/usr/bin/env bash
# Takes a picture of the line overview: k5861 on a simulated line of three instruments (a
# wattmeter at 1 and a voltmeter at 3 at 2400 baud, a frequency meter at 7 at 9600 baud, which
# the survey at the window's rate does not hear), opened with --overview on a virtual X server,
# after the survey of addresses 0..255 and some poll rounds. Saves docs/screenshot-overview.png,
# or the path in $1.
#   scripts/screenshot-overview.sh [OUTPUT.png]
# Environment: K5861_BUILD_DIR (default build/), K5861_SETTLE_SECONDS (default 210: the survey
# waits out the designed identification's time-outs at each silent address).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=${1:-$root/docs/screenshot-overview.png}
settle=${K5861_SETTLE_SECONDS:-210}
build=${K5861_BUILD_DIR:-$root/build}

source "$root/scripts/window-picture.sh"
prepare_program "$root" "$build"
K5861_BUILD_DIR=$build K5861_TARGETS=k5861-sim bash "$root/scripts/build.sh" >/dev/null

xvfb_pid=""
app_pid=""
sim_pid=""
sim_out=$(mktemp)
cleanup() {
  stop_process "$app_pid"
  stop_process "$sim_pid"
  stop_process "$xvfb_pid"
  rm -f "$sim_out"
  return 0
}
trap cleanup EXIT
start_virtual_display 1600x1000

"$build/sim/k5861-sim" --kind P --address 1 --kind U --address 3 --firmware 2 \
  --kind F --address 7 --baud 9600 >"$sim_out" &
sim_pid=$!
port=""
for _ in $(seq 50); do
  port=$(head -n 1 "$sim_out")
  [ -n "$port" ] && break
  sleep 0.1
done
if [ -z "$port" ]; then
  echo "screenshot: the simulator named no port" >&2
  exit 1
fi

QT_QPA_PLATFORM=xcb QT_FONT_DPI=96 "$program" --port "$port" --overview &
app_pid=$!
overview=$(timeout 20 xdotool search --sync --onlyvisible --name '^Обзор линии$' | head -n 1 || true)
if [ -z "$overview" ]; then
  echo "screenshot: the overview did not appear" >&2
  exit 1
fi
sleep "$settle"
mkdir -p "$(dirname "$out")"
import -window "$overview" "png:$out.tmp"
mv "$out.tmp" "$out"
echo "saved $out"
