#!/usr/bin/env bash
# The poll-cycle benchmark of the Windows build under Wine (on the in-process simulated line)
# next to the Linux build's (on the pseudo-terminal simulator): measured cycle over nominal at
# 2400 and 19200 baud. Needs scripts/build-windows.sh; builds the Linux benchmark when missing.
#   scripts/bench-windows.sh [CYCLES]     (default 3)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${K5861_WINDOWS_BUILD_DIR:-$root/build-windows}
linux_build=${K5861_BUILD_DIR:-$root/build}
cycles=${1:-3}
[ -x "$build/bin/k5861_poll_cycle_bench.exe" ] ||
  { echo "bench-windows: run scripts/build-windows.sh first" >&2; exit 1; }
if [ -f "$linux_build/CMakeCache.txt" ]; then
  cmake --build "$linux_build" -j"$(nproc 2>/dev/null || echo 2)" --target k5861_poll_cycle_bench >/dev/null
else
  bash "$root/scripts/build.sh" >/dev/null
fi
source "$root/scripts/wine-env.sh"

echo "== Linux"
QT_QPA_PLATFORM=offscreen "$linux_build/bench/k5861_poll_cycle_bench" "$cycles"
echo "== Windows build under Wine"
wine "$build/bin/k5861_poll_cycle_bench.exe" "$cycles"
