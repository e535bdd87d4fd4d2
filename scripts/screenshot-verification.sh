#!/usr/bin/env bash
# Takes the pictures of the verification window on a virtual X server: a wattmeter on the
# simulated line at 19200 baud whose Ua reads 1.2 % high, measured at Ia = 5 and Ua = 230,
# calibrated and read again (tests/tools/verification_picture.cpp). Saves the window to
# docs/screenshot-verification.png and the first page of its PDF protocol to
# docs/screenshot-verification-protocol.png (pdftoppm), or to the paths in $1 and $2.
#   scripts/screenshot-verification.sh [WINDOW.png [PROTOCOL.png]]
# Environment: K5861_BUILD_DIR (default build/).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=${1:-$root/docs/screenshot-verification.png}
protocol_out=${2:-$root/docs/screenshot-verification-protocol.png}
build=${K5861_BUILD_DIR:-$root/build}

source "$root/scripts/window-picture.sh"
prepare_program "$root" "$build"
K5861_BUILD_DIR=$build K5861_TARGETS=k5861_verification_picture bash "$root/scripts/build.sh" >/dev/null

xvfb_pid=""
work=$(mktemp -d)
cleanup() {
  stop_process "$xvfb_pid"
  rm -rf "$work"
  return 0
}
trap cleanup EXIT
start_virtual_display 1600x1000

QT_QPA_PLATFORM=xcb QT_FONT_DPI=96 "$build/tests/k5861_verification_picture" \
  "$work/window.png" "$work/protocol.pdf"
pdftoppm -png -r 70 -f 1 -l 1 -singlefile "$work/protocol.pdf" "$work/protocol"
mkdir -p "$(dirname "$out")" "$(dirname "$protocol_out")"
mv "$work/window.png" "$out"
mv "$work/protocol.png" "$protocol_out"
echo "saved $out"
echo "saved $protocol_out"
