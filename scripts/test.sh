#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (window tests offscreen).
#   scripts/test.sh              plain build in build/
#   scripts/test.sh --sanitize   with -fsanitize=address,undefined in build-sanitize/
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/install-deps.sh" "$root/scripts/packages-build.txt"
cmake_args=()
if [ "${1:-}" = "--sanitize" ]; then
  export K5861_BUILD_DIR=${K5861_BUILD_DIR:-$root/build-sanitize}
  cmake_args+=(-DK5861_SANITIZE=ON -DK5861_BENCH=OFF)
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
fi
build=${K5861_BUILD_DIR:-$root/build}
bash "$root/scripts/build.sh" "${cmake_args[@]}"
export QT_QPA_PLATFORM=offscreen
cd "$build"
ctest --output-on-failure --timeout 600 -j"$(nproc 2>/dev/null || echo 2)"
