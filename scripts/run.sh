#!/usr/bin/env bash
# Installs what is missing, builds the program (and nothing else), and starts it on the built-in
# simulated instrument (a three-phase wattmeter at address 0, 2400 baud). Press "Старт" in the
# window.
# Arguments go to the program, e.g.: scripts/run.sh --simulate=U
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/install-deps.sh" "$root/scripts/packages-build.txt" "$root/scripts/packages-run.txt"
K5861_TARGETS=k5861 bash "$root/scripts/build.sh"
args=("$@")
[ ${#args[@]} -gt 0 ] || args=(--simulate)
program=${K5861_BUILD_DIR:-$root/build}/k5861
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display here: starting the window on a virtual X server (xvfb-run)." >&2
  echo "To look at it, run scripts/screenshot.sh, which saves a picture of the running window." >&2
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$program" "${args[@]}"
fi
exec "$program" "${args[@]}"
