#!/usr/bin/env bash
# The window's benchmarks of the Windows build under Wine (on the in-process simulated line)
# next to the Linux build's (on the pseudo-terminal simulator): the poll cycle measured over
# nominal, and the ADC capture's gap from a sample's reply to the next request, at 2400 and 19200
# baud. Needs scripts/build-windows.sh; builds the Linux benchmarks when missing.
#   scripts/bench-windows.sh [CYCLES] [SAMPLES]     (default 3 cycles, 100 samples)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${K5861_WINDOWS_BUILD_DIR:-$root/build-windows}
linux_build=${K5861_BUILD_DIR:-$root/build}
cycles=${1:-3}
samples=${2:-100}
[ -x "$build/bin/k5861_poll_cycle_bench.exe" ] && [ -x "$build/bin/k5861_adc_capture_bench.exe" ] ||
  { echo "bench-windows: run scripts/build-windows.sh first" >&2; exit 1; }
if [ -f "$linux_build/CMakeCache.txt" ]; then
  cmake --build "$linux_build" -j"$(nproc 2>/dev/null || echo 2)" --target k5861_poll_cycle_bench k5861_adc_capture_bench >/dev/null
else
  bash "$root/scripts/build.sh" >/dev/null
fi
source "$root/scripts/wine-env.sh"

echo "== Linux"
QT_QPA_PLATFORM=offscreen "$linux_build/bench/k5861_poll_cycle_bench" "$cycles"
QT_QPA_PLATFORM=offscreen "$linux_build/bench/k5861_adc_capture_bench" "$samples"
echo "== Windows build under Wine"
wine "$build/bin/k5861_poll_cycle_bench.exe" "$cycles"
wine "$build/bin/k5861_adc_capture_bench.exe" "$samples"
