# Sourced by the Windows test scripts: Wine with its own prefix inside the Windows build folder
# (made once, with `wineboot -i`), quiet, on a virtual X server unless $K5861_WINE_DISPLAY names a
# display to use. Expects $build (the Windows build folder); defines wine_cleanup, which ends the
# X server started here and the prefix's wineserver.
export WINEPREFIX=${WINEPREFIX:-$build/wine}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}  # no Mono or Gecko prompts
export QT_QPA_PLATFORM=windows
# The window tests expect no particular font size from the system; Wine's default is 96 dpi.
unset QT_FONT_DPI

wine_xvfb_pid=""
wine_cleanup() {
  wineserver -k 2>/dev/null || true
  if [ -n "$wine_xvfb_pid" ]; then
    kill "$wine_xvfb_pid" 2>/dev/null || true
    wait "$wine_xvfb_pid" 2>/dev/null || true
    wine_xvfb_pid=""
  fi
  return 0
}

if [ -n "${K5861_WINE_DISPLAY:-}" ]; then
  export DISPLAY=$K5861_WINE_DISPLAY
else
  wine_display=99
  while [ -e "/tmp/.X${wine_display}-lock" ] || [ -e "/tmp/.X11-unix/X${wine_display}" ]; do
    wine_display=$((wine_display + 1))
  done
  Xvfb ":$wine_display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  wine_xvfb_pid=$!
  export DISPLAY=":$wine_display"
  export K5861_WINE_DISPLAY=$DISPLAY  # scripts started from here share this server
  for _ in $(seq 50); do
    xdotool getdisplaygeometry >/dev/null 2>&1 && break
    sleep 0.1
  done
fi
trap wine_cleanup EXIT

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "Making the Wine prefix $WINEPREFIX (once)"
  mkdir -p "$WINEPREFIX"
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w || true
  [ -f "$WINEPREFIX/system.reg" ] || { echo "wineboot failed in $WINEPREFIX" >&2; exit 1; }
fi
