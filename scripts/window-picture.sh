# Sourced by the screenshot scripts. picture_after_start WAIT SETTLE OUT: waits up to WAIT seconds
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
