# Sourced by the screenshot scripts.
#
# prepare_program ROOT BUILD: installs what the pictures need, builds the program in BUILD and
# sets `program` to it.
prepare_program() {
  bash "$1/scripts/install-deps.sh" "$1/scripts/packages-build.txt" \
    "$1/scripts/packages-run.txt" "$1/scripts/packages-screenshot.txt"
  K5861_BUILD_DIR=$2 K5861_TARGETS=k5861 bash "$1/scripts/build.sh" >/dev/null
  program=$2/k5861
}
#
# start_virtual_display WIDTHxHEIGHT: starts a virtual X server of that size on a free display
# number, exports DISPLAY and sets xvfb_pid; returns once the server answers.
start_virtual_display() {
  local display=99
  while [ -e "/tmp/.X${display}-lock" ] || [ -e "/tmp/.X11-unix/X${display}" ]; do
    display=$((display + 1))
  done
  Xvfb ":$display" -screen 0 "${1}x24" -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=":$display"
  for _ in $(seq 50); do
    xdotool getdisplaygeometry >/dev/null 2>&1 && break
    sleep 0.1
  done
}

# stop_process PID: ends a process and waits for it a few seconds at most; one that lingers is
# killed. Nothing for an empty PID or a process already gone.
stop_process() {
  local pid=$1
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -9 "$pid" 2>/dev/null || true
}

# picture_after_start WAIT SETTLE OUT: waits up to WAIT seconds
# for the window "k5861" on $DISPLAY, presses "Старт", gives the poll cycle SETTLE seconds and
# saves the window to OUT. The window must be laid out at 96 dots per inch: "Старт" (design
# bounds 224, 1, 65 x 25 inside Panel1, one pixel of border) is then at 206, 12.
picture_after_start() {
  local wait=$1 settle=$2 out=$3 window
  window=$(timeout "$wait" xdotool search --sync --onlyvisible --name '^k5861$' | head -n 1 || true)
  if [ -z "$window" ]; then
    echo "screenshot: the window did not appear" >&2
    return 1
  fi
  sleep 1
  xdotool mousemove --window "$window" 206 12 click 1
  sleep "$settle"
  xdotool mousemove --window "$window" 600 470  # the pointer out of the picture's way
  sleep 0.3
  mkdir -p "$(dirname "$out")"
  import -window "$window" "png:$out.tmp"
  mv "$out.tmp" "$out"
  echo "saved $out"
}
